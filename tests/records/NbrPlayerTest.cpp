// The probe for the network-recording player: its Windows Installer product
// keys per user, per profile and per machine, a real per-machine package, and
// the suite's own "NBR" value.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "filesystem/InstallRecords.h"
#include "suitedata/SuiteData.h"

using namespace qxtest;

namespace {

// Both installer paths end in a backslash because the product key names, which start with
// "Products\" as in kOtherProduct, are appended directly.
const wchar_t kUserInstaller[] = L"SOFTWARE\\Microsoft\\Installer\\";
const wchar_t kMachineInstaller[] = L"SOFTWARE\\Classes\\Installer\\";
const wchar_t kSuiteUninstall[] = L"Software\\Zenqo\\Uninstall";
// A product that is not the player's.
const wchar_t kOtherProduct[] = L"Products\\0123456789ABCDEF0123456789ABCDEF";

enum Place { PerUser, DefaultProfile, PerMachine64, NbrMachine32, NbrMachine64, NbrUser };

// One registry entry to lay before the probe runs. For PerUser a NULL text stands for the player's
// first product key; DefaultProfile and PerMachine64 ignore the text and use the last one.
struct Mark {
    Place place;
    const wchar_t* text;        // a product key name, or the "NBR" data (NULL: the key without "NBR")
};

struct PlayerCase {
    const char* name;
    Mark marks[2];
    int markCount;
    bool installed;
};

const PlayerCase kPlayerCases[] = {
    {"NothingRecorded", {}, 0, false},
    {"FirstProductPerUser", {{PerUser, NULL}}, 1, true},
    {"SecondProductInAnotherProfile", {{DefaultProfile, NULL}}, 1, true},
    {"ProductPerMachine", {{PerMachine64, NULL}}, 1, true},
    {"AnotherProductPerUser", {{PerUser, kOtherProduct}}, 1, false},
    {"NbrInstalled", {{NbrMachine32, L"Installed"}}, 1, true},
    {"NbrLowerCase", {{NbrMachine32, L"installed"}}, 1, true},
    {"NbrUpperCase", {{NbrMachine32, L"INSTALLED"}}, 1, true},
    {"NbrOtherText", {{NbrMachine32, L"Not installed"}}, 1, false},
    {"NbrPerUser", {{NbrUser, L"Installed"}}, 1, true},
    // The machine key opens, so the user's value is never read.
    {"MachineKeyWithoutNbr", {{NbrMachine32, NULL}, {NbrUser, L"Installed"}}, 2, false},
    {"NbrOnlyInThe64BitView", {{NbrMachine64, L"Installed"}}, 1, false},
};

class PlayerProbe : public ::testing::TestWithParam<PlayerCase> {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }
    // Must cover every place that Lay can write to, in the same registry view, or one case would
    // decide the answer of the next. It deletes the real keys of the machine, so a player
    // installed there loses its product keys.
    static void CleanUp()
    {
        for (int i = 0; i < g_nbrPlayerProductKeyCount; ++i) {
            DeleteRegTreeIn(HKEY_CURRENT_USER, std::wstring(kUserInstaller) + g_nbrPlayerProductKeys[i]);
            DeleteRegTreeIn(HKEY_USERS, std::wstring(L".DEFAULT\\") + kUserInstaller + g_nbrPlayerProductKeys[i]);
            DeleteRegTreeIn(HKEY_LOCAL_MACHINE, std::wstring(kMachineInstaller) + g_nbrPlayerProductKeys[i],
                            KEY_WOW64_64KEY);
        }
        DeleteRegTreeIn(HKEY_CURRENT_USER, std::wstring(kUserInstaller) + kOtherProduct);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kSuiteUninstall, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kSuiteUninstall, KEY_WOW64_64KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kSuiteUninstall);
    }
    static bool Lay(const Mark& mark)
    {
        // The places use different ends of the product key table, first and last, so a probe that
        // looked only at the first entry would fail the DefaultProfile and PerMachine64 cases.
        const std::wstring first = mark.text ? mark.text : g_nbrPlayerProductKeys[0];
        const std::wstring second = g_nbrPlayerProductKeys[g_nbrPlayerProductKeyCount - 1];
        switch (mark.place) {
        case PerUser:
            return CreateRegKey(HKEY_CURRENT_USER, std::wstring(kUserInstaller) + first);
        case DefaultProfile:
            return CreateRegKey(HKEY_USERS, std::wstring(L".DEFAULT\\") + kUserInstaller + second);
        case PerMachine64:
            return CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kMachineInstaller) + second, KEY_WOW64_64KEY);
        case NbrMachine32:
        case NbrMachine64:
        case NbrUser: {
            HKEY root = mark.place == NbrUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
            // A view is chosen only below HKEY_LOCAL_MACHINE, where 32-bit and 64-bit programs see
            // separate "Software" keys. The user's "Software" key is shared by both, so 0 is
            // enough.
            REGSAM view = mark.place == NbrMachine32 ? KEY_WOW64_32KEY
                          : mark.place == NbrMachine64 ? KEY_WOW64_64KEY : 0;
            // Another value is written so that the key exists and opens but has no "NBR". Its data
            // is "Installed" as well, which shows that the value's name matters and not just its
            // data.
            if (!mark.text)
                return SetRegString(root, kSuiteUninstall, L"Other", L"Installed", view);
            return SetRegString(root, kSuiteUninstall, L"NBR", mark.text, view);
        }
        }
        return false;
    }
};

TEST_P(PlayerProbe, AnswersFromTheInstallerKeysAndTheSuiteValue)
{
    const PlayerCase& c = GetParam();
    for (int i = 0; i < c.markCount; ++i)
        ASSERT_TRUE(Lay(c.marks[i]));
    EXPECT_EQ(c.installed, IsNbrPlayerInstalled() != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Places, PlayerProbe, ::testing::ValuesIn(kPlayerCases),
                         [](const ::testing::TestParamInfo<PlayerCase>& info) { return info.param.name; });

// Gives the full path in the system folder, so that the program started does not depend on the
// search path.
std::wstring SystemProgram(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = L"";
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

// The stand-in package carries the player's first product code.
TEST(PlayerPackage, APerMachineInstallIsSeen)
{
    const std::wstring msiexec = Quote(SystemProgram(L"msiexec.exe"));
    // Windows Installer does not name the product's registry key by this text but by a packed form
    // with reordered digits: the first group, 9EAE89CC, becomes CC98EAE9 there.
    const std::wstring product = L"{9EAE89CC-8515-4B72-B429-4D8FB0445FB4}";
    // A player already present would make the check after the install meaningless, so the test
    // stops before it changes the machine.
    ASSERT_FALSE(IsNbrPlayerInstalled());
    ProcessResult installed = RunProcess(msiexec + L" /i " + Quote(TestBinFile(L"nbrplayer.msi")) + L" /qn", 120000);
    ASSERT_TRUE(installed.finished);
    // Only 0 is accepted; an install that succeeds but asks for a restart ends with 3010 and fails
    // here.
    ASSERT_EQ(0u, installed.exitCode);

    // An EXPECT and not an ASSERT, so that the package is still removed below when the probe gives
    // the wrong answer.
    EXPECT_TRUE(IsNbrPlayerInstalled());

    ProcessResult removed = RunProcess(msiexec + L" /x " + product + L" /qn", 120000);
    ASSERT_TRUE(removed.finished);
    EXPECT_EQ(0u, removed.exitCode);
    EXPECT_FALSE(IsNbrPlayerInstalled());
}

} // namespace
