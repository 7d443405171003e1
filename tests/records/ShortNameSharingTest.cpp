// The sharing test of the install records compares file keys in their short
// forms: a file that a staying record lists under its short name is the same
// file as the long name a walked record gives, and stays.
#include "RecordsFixture.h"

using namespace qxtest;
using namespace recordtest;

namespace {

enum Spelling { LongForm, ShortForm, OtherFile };

struct SharingCase {
    const char* name;
    Spelling walked;    // how the walked record ("500") names the file
    Spelling staying;   // how the staying record ("319") names it
    bool stays;
};

const SharingCase kSharingCases[] = {
    {"StayingRecordUsesTheShortName", LongForm, ShortForm, true},
    {"WalkedRecordUsesTheShortName", ShortForm, LongForm, true},
    {"BothUseTheLongName", LongForm, LongForm, true},
    {"StayingRecordListsAnotherFile", LongForm, OtherFile, false},
};

class ShortNameSharing : public RecordsFixture, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(ShortNameSharing, ComparesFileKeysInTheirShortForms)
{
    const SharingCase& c = GetParam();
    std::wstring path = File(L"A shared library with a long name.dll");
    std::wstring other = File(L"Another library with a long name.dll");
    std::wstring shortPath = ShortPath(path);
    ASSERT_NE(ToUpperAscii(path), ToUpperAscii(shortPath)) << "the file has no short name of its own";
    const std::wstring spellings[] = {path, shortPath, other};

    ASSERT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"Halvex", L"500", spellings[c.walked], path));
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Roamlink", L"Agent", L"319", spellings[c.staying], path));
    Remove(1);

    EXPECT_EQ(c.stays, FileExists(path));
    EXPECT_TRUE(FileExists(other));
}

INSTANTIATE_TEST_SUITE_P(Spellings, ShortNameSharing, ::testing::ValuesIn(kSharingCases),
                         [](const ::testing::TestParamInfo<SharingCase>& info) { return info.param.name; });

} // namespace
