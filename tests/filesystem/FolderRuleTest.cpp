// Who besides the administrators and the system could change a folder: the
// rule as a table of descriptors and token kinds, the chain of folders up to
// the root with the descriptors supplied, and what Wine itself reports.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include <map>
#include <sddl.h>
#include "filesystem/FolderRule.h"

using namespace qxtest;

namespace {

const wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

enum TokenKind { NotSplit, Split };

RunningToken MakeToken(TokenKind kind, const wchar_t* user = kUser)
{
    RunningToken token;
    ZeroMemory(&token, sizeof(token));
    token.split = kind == Split;
    PSID sid = NULL;
    if (user && ConvertStringSidToSidW(user, &sid)) {
        token.hasUser = CopySid(sizeof(token.sid), token.sid, sid);
        LocalFree(sid);
    }
    return token;
}

class Descriptor {
public:
    explicit Descriptor(const std::wstring& sddl) : descriptor(NULL)
    {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                         &descriptor, NULL))
            << "bad SDDL in the table";
    }
    ~Descriptor() { if (descriptor) LocalFree(descriptor); }
    PSECURITY_DESCRIPTOR Get() const { return descriptor; }
private:
    Descriptor(const Descriptor&);
    Descriptor& operator=(const Descriptor&);
    PSECURITY_DESCRIPTOR descriptor;
};

// ---- the rule on one descriptor ---------------------------------------------------
//
// Wine makes every descriptor up from the Unix mode and keeps none that is set:
// the descriptors are supplied here as SDDL ("U" stands for the running user).

struct RuleCase {
    const char* name;
    const wchar_t* sddl;
    bool changeableNotSplit;
    bool changeableSplit;
    // Judged as a folder above the one that matters (split token): only what
    // lets someone rename or replace what is below it counts.
    bool belowReplaceable;
};

// Program Files as Windows sets it up, and a folder that an elevated installer made there.
#define QX_SYSTEM_ENTRIES L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
#define QX_TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"

const RuleCase kRuleCases[] = {
    {"ProgramFilesAsInstalled", L"O:" QX_TI L"D:PAI(A;;FA;;;" QX_TI L")(A;OICIIO;GA;;;" QX_TI L")" QX_SYSTEM_ENTRIES
                                L"(A;OICIIO;GA;;;S-1-3-0)",
     false, false, false},
    {"MadeByAnElevatedInstaller", L"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)", false,
     false, false},
    // The root of the system drive: any signed-in user may add folders there,
    // and a folder made below it inherits "Authenticated Users: Modify".
    {"RootOfTheSystemDrive", L"O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;0x4;;;AU)"
                             L"(A;OICIIO;SDGXGWGR;;;AU)",
     true, true, false},
    {"FolderAtTheRootOfTheDrive", L"O:S-1-5-21-1-2-3-1005D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)"
                                  L"(A;OICIID;0x1301bf;;;AU)",
     true, true, true},
    {"AuthenticatedUsersMayModify", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)", true, true, true},
    {"UsersMayReadAndRunOnly", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)(A;OICI;FX;;;WD)", false, false, false},
    {"InheritOnlyEntriesGrantNothingHere", L"O:BAD:(A;OICI;FA;;;BA)(A;OICIIO;FA;;;AU)", false, false, false},
    {"CreatorOwnerIsAPlaceholder", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-3-0)(A;OICI;FA;;;S-1-3-1)", false, false, false},
    {"TrustedInstallerOwnsAndWrites", L"O:" QX_TI L"D:(A;;FA;;;" QX_TI L")(A;;FA;;;SY)", false, false, false},
    {"RunningUserMayWrite", L"O:BAD:(A;;FA;;;BA)(A;;FA;;;U)", false, true, true},
    {"RunningUserOwns", L"O:UD:(A;;FA;;;BA)(A;;FR;;;U)", false, true, true},
    {"AnotherUserOwns", L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;BA)", true, true, true},
    {"EveryoneMayAppend", L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;WD)", true, true, false},
    {"UsersMayAddFiles", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", true, true, false},
    {"UsersMayDeleteChildren", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)", true, true, true},
    {"UsersMayDelete", L"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", true, true, true},
    {"UsersMayRewriteTheAccessList", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", true, true, true},
    {"UsersMayTakeOwnership", L"O:BAD:(A;;FA;;;BA)(A;;WO;;;BU)", true, true, true},
    {"UsersHoldGenericWrite", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", true, true, false},
    {"UsersHoldGenericAll", L"O:BAD:(A;;FA;;;BA)(A;;GA;;;BU)", true, true, true},
    // ProgramData: users may add files and folders, but replace nothing.
    {"ProgramDataAsInstalled", L"O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;GA;;;S-1-3-0)"
                               L"(A;OICI;0x1200a9;;;BU)(A;CI;0x116;;;BU)",
     true, true, false},
    {"UsersMayOnlyWriteAttributes", L"O:BAD:(A;;FA;;;BA)(A;;0x100;;;BU)", false, false, false},
    {"ADenyEntryGrantsNothing", L"O:BAD:(A;;FA;;;BA)(D;;FA;;;BU)", false, false, false},
    {"NoAccessListLetsEveryoneChange", L"O:BA", true, true, true},
    {"AnEmptyAccessListLetsNoOneChange", L"O:BAD:", false, false, false},
    {"NoOwner", L"D:(A;;FA;;;BA)", true, true, true},
    // An OWNER RIGHTS entry replaces the owner's own right to rewrite the list.
    {"UserOwnsButOwnerRightsOnlyRead", L"O:S-1-5-21-1-2-3-1005D:(A;;FA;;;BA)(A;;FR;;;S-1-3-4)", false, false, false},
    {"UserOwnsAndOwnerRightsMayWrite", L"O:S-1-5-21-1-2-3-1005D:(A;;FA;;;BA)(A;;FA;;;S-1-3-4)", true, true, true},
    // What Wine reports for every folder.
    {"WinesOwnDescriptor", L"O:UD:(A;OICI;FA;;;SY)(A;OICI;FA;;;U)(A;OICI;0x1200a9;;;WD)", false, true, true},
};

std::wstring WithUser(const std::wstring& sddl)
{
    std::wstring result;
    for (size_t i = 0; i < sddl.size(); ++i) {
        // "U" alone in an owner or an entry's SID field.
        bool ownerField = sddl[i] == L'U' && i >= 2 && sddl.compare(i - 2, 2, L"O:") == 0;
        bool entryField = sddl[i] == L'U' && i >= 1 && sddl[i - 1] == L';' && i + 1 < sddl.size()
                          && (sddl[i + 1] == L')' || sddl[i + 1] == L'D');
        if (ownerField || entryField)
            result += kUser;
        else
            result += sddl[i];
    }
    return result;
}

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, LetsOnlyTheAdministratorsAndTheSystemChangeTheFolder)
{
    const RuleCase& row = GetParam();
    Descriptor descriptor(WithUser(row.sddl));
    ASSERT_TRUE(descriptor.Get());
    EXPECT_EQ(row.changeableNotSplit, !!DescriptorLetsOthersChange(descriptor.Get(), MakeToken(NotSplit)))
        << "token not split";
    EXPECT_EQ(row.changeableSplit, !!DescriptorLetsOthersChange(descriptor.Get(), MakeToken(Split))) << "split token";
    EXPECT_EQ(row.belowReplaceable,
              !!DescriptorLetsOthersChange(descriptor.Get(), MakeToken(Split), ChangeWhatIsBelow))
        << "as a folder above";
}

INSTANTIATE_TEST_SUITE_P(Descriptors, RuleTable, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(FolderRule, AMissingDescriptorOrAnUnknownUserTrustsOnlyTheBuiltInOwners)
{
    EXPECT_TRUE(DescriptorLetsOthersChange(NULL, MakeToken(NotSplit)));
    Descriptor userWrites(WithUser(L"O:BAD:(A;;FA;;;BA)(A;;FA;;;U)"));
    EXPECT_TRUE(DescriptorLetsOthersChange(userWrites.Get(), MakeToken(NotSplit, NULL)));
    Descriptor adminsOnly(L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)");
    EXPECT_FALSE(DescriptorLetsOthersChange(adminsOnly.Get(), MakeToken(Split, NULL)));

    // A present but empty (NULL) access list grants everyone everything.
    SECURITY_DESCRIPTOR nullList;
    ASSERT_TRUE(InitializeSecurityDescriptor(&nullList, SECURITY_DESCRIPTOR_REVISION));
    PSID administrators = NULL;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-544", &administrators));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&nullList, administrators, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&nullList, TRUE, NULL, FALSE));
    EXPECT_TRUE(DescriptorLetsOthersChange(&nullList, MakeToken(NotSplit)));
    LocalFree(administrators);
}

// ---- the chain up to the root, with descriptors supplied ----------------------------

std::map<std::wstring, std::wstring>* g_descriptors = NULL;
TokenKind g_tokenKind = Split;

std::wstring Upper(std::wstring text)
{
    return ToUpperAscii(text);
}

BOOL SuppliedDescriptor(const wchar_t* path, PSECURITY_DESCRIPTOR* descriptor)
{
    std::map<std::wstring, std::wstring>::const_iterator found = g_descriptors->find(Upper(path));
    std::wstring sddl = found != g_descriptors->end() ? found->second : L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)";
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(WithUser(sddl).c_str(), SDDL_REVISION_1, descriptor,
                                                                NULL);
}

BOOL SuppliedToken(RunningToken* token)
{
    *token = MakeToken(g_tokenKind);
    return TRUE;
}

class SuppliedChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_descriptors = &descriptors;
        previousDescriptors = ReplaceObjectDescriptorQuery(SuppliedDescriptor);
        previousToken = ReplaceRunningTokenQuery(SuppliedToken);
    }
    void TearDown() override
    {
        ReplaceObjectDescriptorQuery(previousDescriptors);
        ReplaceRunningTokenQuery(previousToken);
        g_descriptors = NULL;
    }
    void Writable(const std::wstring& path) { descriptors[Upper(path)] = L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;AU)"; }

    std::map<std::wstring, std::wstring> descriptors;
    ObjectDescriptorQuery previousDescriptors;
    RunningTokenQuery previousToken;
};

TEST_F(SuppliedChain, EveryFolderUpToTheRootCounts)
{
    EXPECT_TRUE(FolderChainIsProtected(L"C:\\Program Files\\Zenqo\\Halvex"));
    EXPECT_TRUE(ContainingFolderChainIsProtected(L"C:\\Program Files\\Zenqo\\Halvex\\qxmeet.dll"));
    wchar_t first[MAX_PATH];
    EXPECT_FALSE(FirstUnprotectedFolder(L"C:\\Program Files\\Zenqo\\Halvex", first, MAX_PATH));

    struct { const wchar_t* writable; } rows[] = {{L"C:\\"}, {L"C:\\Program Files"}, {L"C:\\Program Files\\Zenqo"},
                                                  {L"C:\\Program Files\\Zenqo\\Halvex"}};
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        descriptors.clear();
        Writable(rows[i].writable);
        EXPECT_FALSE(FolderChainIsProtected(L"C:\\Program Files\\Zenqo\\Halvex")) << rows[i].writable;
        EXPECT_FALSE(FolderChainIsProtected(L"\\\\?\\C:\\Program Files\\Zenqo\\Halvex\\")) << rows[i].writable;
        ASSERT_TRUE(FirstUnprotectedFolder(L"C:\\Program Files\\Zenqo\\Halvex", first, MAX_PATH));
        EXPECT_TRUE(fstest::SameText(rows[i].writable, first)) << rows[i].writable << L" / " << first;
    }
    // A folder below the one that others may change is still judged by the chain.
    descriptors.clear();
    Writable(L"C:\\Program Files\\Zenqo\\Halvex\\Plugins");
    EXPECT_TRUE(FolderChainIsProtected(L"C:\\Program Files\\Zenqo\\Halvex"));

    // Adding entries counts in the folder itself (a library planted beside the
    // component), not in the folders above it.
    const wchar_t kMayAdd[] = L"O:BAD:(A;;FA;;;BA)(A;;0x6;;;AU)";
    descriptors.clear();
    descriptors[Upper(L"C:\\")] = kMayAdd;
    descriptors[Upper(L"C:\\ProgramData")] = kMayAdd;
    EXPECT_TRUE(FolderChainIsProtected(L"C:\\ProgramData\\Zenqo\\Zenqo\\319"));
    descriptors[Upper(L"C:\\ProgramData\\Zenqo\\Zenqo\\319")] = kMayAdd;
    EXPECT_FALSE(FolderChainIsProtected(L"C:\\ProgramData\\Zenqo\\Zenqo\\319"));
    EXPECT_FALSE(FolderChainIsProtected(L"C:\\ProgramData"));
    EXPECT_FALSE(FolderChainIsProtected(L"C:\\"));
}

TEST_F(SuppliedChain, FormsThatCannotBeJudgedAreUnprotected)
{
    const wchar_t* forms[] = {L"", L"Zenqo\\Halvex", L"\\Zenqo", L"\\\\server\\share\\Zenqo", L"C:Zenqo",
                              L"C:\\Zenqo\\..\\Windows", L"\\\\?\\C:\\Zenqo\\..\\Windows", L"\\\\?\\UNC\\s\\x",
                              L"C:\\Zenqo\\.\\Halvex"};
    for (size_t i = 0; i < sizeof(forms) / sizeof(forms[0]); ++i) {
        EXPECT_FALSE(FolderChainIsProtected(forms[i])) << forms[i];
        wchar_t first[MAX_PATH];
        EXPECT_TRUE(FirstUnprotectedFolder(forms[i], first, MAX_PATH)) << forms[i];
    }
    EXPECT_FALSE(FolderChainIsProtected(NULL));
}

TEST_F(SuppliedChain, TheRunningUsersFolderPassesOnlyWhenTheTokenIsNotSplit)
{
    descriptors[Upper(L"C:\\Users\\root\\Tools")] = L"O:UD:(A;;FA;;;U)(A;;FA;;;SY)";
    g_tokenKind = NotSplit;
    EXPECT_TRUE(FolderChainIsProtected(L"C:\\Users\\root\\Tools"));
    g_tokenKind = Split;
    EXPECT_FALSE(FolderChainIsProtected(L"C:\\Users\\root\\Tools"));
}

// ---- what Wine reports --------------------------------------------------------------

TEST(FolderRuleUnderWine, EveryFolderFailsTheRuleOnWinesSplitToken)
{
    // Wine's token is split, and every folder reads as owned by the user with
    // full access for the user: the elevated program trusts no folder in place.
    RunningToken token;
    ASSERT_TRUE(ReadRunningToken(&token));
    EXPECT_TRUE(token.split);
    EXPECT_TRUE(token.hasUser);
    EXPECT_FALSE(FolderChainIsProtected(SystemFolder().c_str()));
    EXPECT_FALSE(FolderChainIsProtected(L"C:\\"));
}

} // namespace
