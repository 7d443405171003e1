#include "registry/SidComponentIndex.h"
#include "registry/InstallerStores.h"
#include "registry/PackedGuid.h"
#include "shell/Platform.h"
#include "util/Owners.h"
#include <algorithm>

namespace {

const int kNameChars = 256;

std::wstring UpperAscii(const wchar_t* text)
{
    std::wstring upper(text);
    for (size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] >= L'a' && upper[i] <= L'z')
            upper[i] = static_cast<wchar_t>(upper[i] - L'a' + L'A');
    }
    return upper;
}

} // namespace

void CSidComponentIndex::Read(HKEY components, DWORD maxValues, SidComponents* read)
{
    wchar_t name[kNameChars];
    for (DWORD index = 0;; ++index) {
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
        size_t position = read->names.size();
        read->names.push_back(name);
        // One value past those the search reads tells a crowded key.
        wchar_t client[kNameChars];
        for (DWORD v = 0; v <= maxValues; ++v) {
            DWORD clientLength = kNameChars;
            LONG valueResult = RegEnumValueW(component.Get(), v, client, &clientLength, NULL, NULL, NULL, NULL);
            if (valueResult == ERROR_MORE_DATA)
                continue;
            if (valueResult != ERROR_SUCCESS)
                break;
            if (v == maxValues) {
                read->crowded.push_back(position);
                break;
            }
            if (IsPackedGuidName(client, clientLength)) {
                std::vector<size_t>& positions = read->listing[UpperAscii(client)];
                if (positions.empty() || positions.back() != position)
                    positions.push_back(position);
            }
        }
    }
}

std::vector<std::wstring> CSidComponentIndex::Candidates(HKEY components, const wchar_t* sid,
                                                         const wchar_t* packedProduct, DWORD maxValues)
{
    std::vector<std::wstring> candidates;
    if (!components || !sid || !packedProduct)
        return candidates;
    std::wstring sidKey = UpperAscii(sid);
    std::map<std::wstring, SidComponents>::iterator found = sids.find(sidKey);
    if (found == sids.end()) {
        found = sids.insert(std::make_pair(sidKey, SidComponents())).first;
        Read(components, maxValues, &found->second);
    }
    const SidComponents& read = found->second;
    std::vector<size_t> positions(read.crowded);
    std::map<std::wstring, std::vector<size_t> >::const_iterator listed = read.listing.find(UpperAscii(packedProduct));
    if (listed != read.listing.end())
        positions.insert(positions.end(), listed->second.begin(), listed->second.end());
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (size_t i = 0; i < positions.size(); ++i)
        candidates.push_back(read.names[positions[i]]);
    return candidates;
}
