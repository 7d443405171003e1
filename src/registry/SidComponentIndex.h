#pragma once
// The component keys of each SID's installation data, read once, for the
// product search that runs for every product of the suite under every SID.
//
// The search asks, for one product, which component keys under
// "UserData\<SID>\Components" list it among the first values read from each
// key. Asked product by product, that is a walk over every component of the
// machine per product. The index reads a SID's components once and answers
// with candidates: every key that listed the product when it was read, and
// every key with more values than the search reads (a removal may move the
// product into its first ones). The caller checks each candidate as the walk
// does, on the key as it is now, so that the answer is the walk's while keys
// and values are only removed. Keys added meanwhile are not seen: the index
// is reset at the start of each stage, and nothing adds installation data
// during one.
#include <windows.h>
#include "filesystem/RemoveArray.h"
#include "registry/PackedGuid.h"
#include "util/HeapArray.h"
#include "util/TextSet.h"

// The candidate keys of one question, in enumeration order. The names stay
// the index's and live until it is reset.
class CComponentCandidates {
public:
    CComponentCandidates() {}
    int GetCount() const { return names.GetCount(); }
    const wchar_t* GetAt(int index) const { return names[index]; }

private:
    CComponentCandidates(const CComponentCandidates&);
    CComponentCandidates& operator=(const CComponentCandidates&);
    friend class CSidComponentIndex;
    CHeapArray<const wchar_t*> names;
};

class CSidComponentIndex {
public:
    CSidComponentIndex();
    virtual ~CSidComponentIndex();

    // Fills candidates with the names of the candidate keys for packedProduct
    // below components (the SID's open "Components" key), in enumeration
    // order. maxValues is the number of values the search reads from one key.
    // FALSE, with no candidates, when the arguments are missing or memory ran
    // out: the SID's keys are then not known.
    BOOL Candidates(HKEY components, const wchar_t* sid, const wchar_t* packedProduct, DWORD maxValues,
                    CComponentCandidates* candidates);
    void Reset();

private:
    CSidComponentIndex(const CSidComponentIndex&);
    CSidComponentIndex& operator=(const CSidComponentIndex&);

    struct SidComponents;
    SidComponents* Read(HKEY components, DWORD maxValues);

    CTextSet sidNames;          // by SID, ASCII case; a member's number is its place in sids
    CRemoveArray sids;          // owned SidComponents, NULL where reading failed
};
