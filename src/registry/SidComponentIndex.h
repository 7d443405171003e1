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
#include <map>
#include <string>
#include <vector>

class CSidComponentIndex {
public:
    CSidComponentIndex() {}

    // The names of the candidate keys for packedProduct below components
    // (the SID's open "Components" key), in enumeration order. maxValues is
    // the number of values the search reads from one key.
    std::vector<std::wstring> Candidates(HKEY components, const wchar_t* sid, const wchar_t* packedProduct,
                                         DWORD maxValues);
    void Reset() { sids.clear(); }

private:
    CSidComponentIndex(const CSidComponentIndex&);
    CSidComponentIndex& operator=(const CSidComponentIndex&);

    struct SidComponents {
        std::vector<std::wstring> names;                       // component keys in enumeration order
        std::map<std::wstring, std::vector<size_t> > listing;  // upper-case product -> positions in names
        std::vector<size_t> crowded;                           // keys with more than maxValues values
    };
    void Read(HKEY components, DWORD maxValues, SidComponents* read);

    std::map<std::wstring, SidComponents> sids;  // by upper-case SID
};
