#include "registry/SidComponentIndex.h"
#include "registry/InstallerStores.h"
#include "shell/Platform.h"
#include "util/Owners.h"
#include <new>

namespace {

const int kNameChars = 256;

struct ComponentName {
    wchar_t text[kPackedGuidChars + 1];
};

// One key that lists a product; next is the product's following listing, or -1.
struct Listing {
    int position;
    int next;
};

} // namespace

// What one SID's component keys held when they were read.
struct CSidComponentIndex::SidComponents {
    SidComponents() : products(TextCaseAscii) {}

    CHeapArray<ComponentName> names;    // component keys in enumeration order
    CTextSet products;                  // the packed codes the keys list
    CHeapArray<int> firstListing;       // by product number: its first and last Listing
    CHeapArray<int> lastListing;
    CHeapArray<Listing> listings;       // positions in names, in order for each product
    CHeapArray<int> crowded;            // positions of keys with more than maxValues values

    // Notes that the key at position lists the packed code client.
    BOOL AddListing(const wchar_t* client, int position)
    {
        int product = -1;
        if (!products.Add(client, &product))
            return FALSE;
        Listing listing = {position, -1};
        if (product == firstListing.GetCount()) {
            int first = listings.GetCount();
            return firstListing.Add(first) && lastListing.Add(first) && listings.Add(listing);
        }
        int& last = lastListing[product];
        if (listings[last].position == position)
            return TRUE;
        if (!listings.Add(listing))
            return FALSE;
        listings[last].next = listings.GetCount() - 1;
        last = listings.GetCount() - 1;
        return TRUE;
    }
};

CSidComponentIndex::CSidComponentIndex() : sidNames(TextCaseAscii) {}

CSidComponentIndex::~CSidComponentIndex()
{
    Reset();
}

void CSidComponentIndex::Reset()
{
    for (int i = 0; i < sids.GetCount(); ++i)
        delete static_cast<SidComponents*>(sids.GetAt(i));
    sids.Clear();
    sidNames.Clear();
}

CSidComponentIndex::SidComponents* CSidComponentIndex::Read(HKEY components, DWORD maxValues)
{
    SidComponents* read = new (std::nothrow) SidComponents;
    if (!read)
        return NULL;
    BOOL complete = TRUE;
    wchar_t name[kNameChars];
    for (DWORD index = 0; complete; ++index) {
        DWORD length = kNameChars;
        LONG result = RegEnumKeyExW(components, index, name, &length, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        CRegKey component;
        if (!IsPackedGuidName(name, length)
            || OpenRegKeyUnlinked(components, name, KEY_WOW64_64KEY, KEY_READ, component.Receive()) != ERROR_SUCCESS)
            continue;
        int position = read->names.GetCount();
        ComponentName kept;
        lstrcpynW(kept.text, name, kPackedGuidChars + 1);
        complete = read->names.Add(kept);
        // One value past those the search reads tells a crowded key.
        wchar_t client[kNameChars];
        for (DWORD v = 0; complete && v <= maxValues; ++v) {
            DWORD clientLength = kNameChars;
            LONG valueResult = RegEnumValueW(component.Get(), v, client, &clientLength, NULL, NULL, NULL, NULL);
            if (valueResult == ERROR_MORE_DATA)
                continue;
            if (valueResult != ERROR_SUCCESS)
                break;
            if (v == maxValues) {
                complete = read->crowded.Add(position);
                break;
            }
            if (IsPackedGuidName(client, clientLength))
                complete = read->AddListing(client, position);
        }
    }
    if (!complete) {
        delete read;
        return NULL;
    }
    return read;
}

BOOL CSidComponentIndex::Candidates(HKEY components, const wchar_t* sid, const wchar_t* packedProduct,
                                    DWORD maxValues, CComponentCandidates* candidates)
{
    candidates->names.Clear();
    if (!components || !sid || !packedProduct)
        return FALSE;
    int number = sidNames.NumberOf(sid);
    SidComponents* read = number >= 0 ? static_cast<SidComponents*>(sids.GetAt(number)) : NULL;
    if (!read) {
        read = Read(components, maxValues);
        // Out of memory: the index starts again, so that the numbers of the
        // SIDs and their readings stay in step.
        int added = -1;
        if (!read || !sidNames.Add(sid, &added) || added != sids.GetCount() || !sids.Add(read)) {
            delete read;
            Reset();
            return FALSE;
        }
    }
    // The crowded keys and the product's listings, both in enumeration order,
    // merged without repeats.
    int product = read->products.NumberOf(packedProduct);
    int listing = product >= 0 ? read->firstListing[product] : -1;
    int c = 0;
    while (c < read->crowded.GetCount() || listing >= 0) {
        int position;
        if (listing < 0 || (c < read->crowded.GetCount() && read->crowded[c] <= read->listings[listing].position)) {
            position = read->crowded[c];
            if (listing >= 0 && read->listings[listing].position == position)
                listing = read->listings[listing].next;
            ++c;
        } else {
            position = read->listings[listing].position;
            listing = read->listings[listing].next;
        }
        if (!candidates->names.Add(read->names[position].text)) {
            candidates->names.Clear();
            return FALSE;
        }
    }
    return TRUE;
}
