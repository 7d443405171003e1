// The platform predicates on every Windows version they tell apart, the
// registry view openers on this 64-bit system, and the redirection guard.
// The predicates read the version of the process they run in, so each version
// is shown by platformprobe.exe started under a file name of its own for which
// Wine reports that version.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "shell/Platform.h"
#include <map>
#include <sstream>

using namespace qxtest;

namespace {

// "a=1 b=2" into a map.
std::map<std::string, std::string> ParseWords(const std::string& line)
{
    std::map<std::string, std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        size_t equals = word.find('=');
        if (equals != std::string::npos)
            words[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return words;
}

// A key of this test below HKLM "Software", removed from both views when the object goes.
class ProbeKey {
public:
    explicit ProbeKey(const std::wstring& name)
    {
        wchar_t suffix[32];
        swprintf(suffix, 32, L"-%lu", GetCurrentProcessId());
        path = L"Software\\QxTestPlatform\\" + name + suffix;
        Remove();
    }
    ~ProbeKey() { Remove(); }
    const std::wstring& Path() const { return path; }
private:
    void Remove()
    {
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\QxTestPlatform", KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\QxTestPlatform", KEY_WOW64_64KEY);
    }
    std::wstring path;
};

struct VersionCase {
    const char* name;
    const wchar_t* version;
    int win9x;
    int nt;
    int vista;
    int pre2000;
    const char* major;  // shows that Wine reported the version asked for
};

const VersionCase kVersionCases[] = {
    {"Windows98", L"win98", 1, 0, 0, 1, "4"},
    {"WindowsNT40", L"nt40", 0, 1, 0, 1, "4"},
    {"WindowsXP", L"winxp", 0, 1, 0, 0, "5"},
    {"Windows7", L"win7", 0, 1, 1, 0, "6"},
    {"Windows10", L"win10", 0, 1, 1, 0, "10"},
};

class PredicatesOnVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(PredicatesOnVersion, AnswerForThatVersion)
{
    const VersionCase& c = GetParam();
    // A suite key that only the 32-bit view holds: under WOW64 the openers keep
    // picking their views whatever version is reported.
    ProbeKey key(L"ViewsOnVersion");
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, key.Path(), KEY_WOW64_32KEY));
    std::wstring exeName = std::wstring(L"qxprobe-") + c.version + L".exe";
    ProcessResult run = RunHelperAsVersion(L"platformprobe.exe", exeName, c.version, L"--key " + Quote(key.Path()));
    ASSERT_TRUE(run.started && run.finished);
    ASSERT_EQ(0u, run.exitCode) << run.output;

    std::map<std::string, std::string> words = ParseWords(run.output);
    EXPECT_EQ(c.major, words["major"]) << run.output;
    EXPECT_EQ(std::to_string(c.win9x), words["win9x"]) << run.output;
    EXPECT_EQ(std::to_string(c.nt), words["nt"]) << run.output;
    EXPECT_EQ(std::to_string(c.vista), words["vista"]) << run.output;
    EXPECT_EQ(std::to_string(c.pre2000), words["pre2000"]) << run.output;
    // This is a 64-bit prefix; Wine answers IsWow64Process in every version mode.
    EXPECT_EQ("1", words["wow64"]) << run.output;
    EXPECT_EQ("101", words["views"]) << run.output;
    // Wine's user is an elevated administrator in every mode.
    EXPECT_EQ("544", words["group"]) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Versions, PredicatesOnVersion, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

TEST(Wow64, IsTrueForThisProgramOnA64BitSystem)
{
    EXPECT_TRUE(IsWow64());
}

// Which key each opener reaches, for a key held by one view or by both with
// different data.
struct ViewCase {
    const char* name;
    bool in32;
    bool in64;
    const wchar_t* via32;   // the "View" value read through RegOpenKey32View, NULL: does not open
    const wchar_t* via64;
    const wchar_t* viaA32;  // through RegOpenKeyA32View
};

const ViewCase kViewCases[] = {
    {"Only32BitView", true, false, L"32", NULL, L"32"},
    {"Only64BitView", false, true, NULL, L"64", NULL},
    {"BothViewsApart", true, true, L"32", L"64", L"32"},
};

class ViewOpeners : public ::testing::TestWithParam<ViewCase> {};

std::wstring ReadView(HKEY key)
{
    wchar_t text[16] = L"";
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"View", NULL, NULL, reinterpret_cast<BYTE*>(text), &bytes) != ERROR_SUCCESS)
        return L"?";
    return text;
}

std::wstring ReadViewA(HKEY key)
{
    char text[16] = "";
    DWORD bytes = sizeof(text) - 1;
    if (RegQueryValueExA(key, "View", NULL, NULL, reinterpret_cast<BYTE*>(text), &bytes) != ERROR_SUCCESS)
        return L"?";
    std::string narrow(text);
    return std::wstring(narrow.begin(), narrow.end());
}

void ExpectOpened(const wchar_t* expected, LONG result, HKEY key, std::wstring (*read)(HKEY), const char* opener)
{
    SCOPED_TRACE(opener);
    if (!expected) {
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, result);
        EXPECT_TRUE(key == NULL);
        return;
    }
    ASSERT_EQ(ERROR_SUCCESS, result);
    EXPECT_EQ(expected, read(key));
    RegCloseKey(key);
}

TEST_P(ViewOpeners, ReachTheirView)
{
    const ViewCase& c = GetParam();
    ProbeKey probe(L"Views");
    if (c.in32)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, probe.Path(), L"View", L"32", KEY_WOW64_32KEY));
    if (c.in64)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, probe.Path(), L"View", L"64", KEY_WOW64_64KEY));

    HKEY key = reinterpret_cast<HKEY>(1);
    LONG result = RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, probe.Path().c_str(), &key);
    ExpectOpened(c.via32, result, key, ReadView, "RegOpenKey32View");

    key = reinterpret_cast<HKEY>(1);
    result = RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, probe.Path().c_str(), &key);
    ExpectOpened(c.via64, result, key, ReadView, "RegOpenKey64View");

    std::string narrow(probe.Path().begin(), probe.Path().end());
    key = reinterpret_cast<HKEY>(1);
    result = RegOpenKeyA32View(KEY_READ, narrow.c_str(), &key);
    ExpectOpened(c.viaA32, result, key, ReadViewA, "RegOpenKeyA32View");
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewOpeners, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

// Wine offers SetProcessMitigationPolicy as a stub that accepts every policy
// and GetProcessMitigationPolicy reports nothing back, so only this much can be
// shown here: turning the guard on neither fails nor hinders the file work that
// follows it.
TEST(RedirectionGuard, LeavesTheProgramWorking)
{
    ScratchFolder folder(L"guard");
    ProcessResult run = RunProcess(Quote(TestBinFile(L"platformprobe.exe")) + L" --guard " + Quote(folder.Path()),
                                   30000, true);
    ASSERT_TRUE(run.started && run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("ok", ParseWords(run.output)["guard"]) << run.output;
}

} // namespace
