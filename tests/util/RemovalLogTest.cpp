// The removal log: nothing happens without "QXCLIUN_LOG"; with it, a header,
// one tab-separated UTF-8 line per action and a summary, appended only to a
// file that a log made, with keys named by the registry, paths spelt as their
// folders list them, one "kept" line per entry and rule, and no request query
// or credential in it. Failures count for the exit code until their subject
// is gone, also without a file.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "TestSupport.h"
#include "util/RemovalLog.h"
#include <functional>
#include <set>
#include <sddl.h>

using namespace qxtest;

namespace {

const wchar_t kLogFile[] = L"C:\\qxtest\\removal-log-test.txt";
const wchar_t kPlacesKey[] = L"Software\\QxLogPlaces";

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::wstring CurrentUserSid()
{
    std::wstring sid;
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    BYTE buffer[256];
    DWORD bytes = 0;
    wchar_t* text = NULL;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &bytes)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The lines of a log text; action lines without their milliseconds field.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        size_t first = line.find('\t');
        size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second != std::string::npos)
            line = line.substr(0, first) + line.substr(second);
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The action lines only (no header, no summary).
std::vector<std::string> ActionLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& line : LinesOf(text)) {
        if (line.compare(0, 2, "# ") != 0)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SummaryLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& line : LinesOf(text)) {
        if (line.compare(0, 2, "# ") == 0 && line.compare(0, 22, "# qxcliun removal log:") != 0)
            lines.push_back(line);
    }
    return lines;
}

class RemovalLogTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteFileW(kLogFile); }
    void TearDown() override
    {
        CloseRemovalLog();
        SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
        DeleteFileW(kLogFile);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kPlacesKey, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kPlacesKey, KEY_WOW64_64KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kPlacesKey);
    }
    static void Open(const wchar_t* path = kLogFile, const wchar_t* commandLine = L"v_meet /quiet")
    {
        SetEnvironmentVariableW(L"QXCLIUN_LOG", path);
        OpenRemovalLog(commandLine);
    }
    static std::string CloseAndRead(DWORD exitCode = 0)
    {
        CloseRemovalLog(exitCode);
        return ReadTextFile(kLogFile);
    }
};

// Every rule has a text of its own: the summary counts the rules by their
// texts, and a reader tells them apart by nothing else.
TEST(RemovalRules, EachRuleHasItsOwnText)
{
    std::set<std::wstring> texts;
    EXPECT_TRUE(RemovalRuleName(RuleNone) == NULL);
    for (int rule = RuleNone + 1; rule < RuleEnd; ++rule) {
        const wchar_t* text = RemovalRuleName(static_cast<RemovalRule>(rule));
        ASSERT_TRUE(text != NULL && text[0]) << rule;
        EXPECT_TRUE(texts.insert(text).second) << ToUtf8(text);
        // A tab or a line break would split the line.
        EXPECT_EQ(std::wstring::npos, std::wstring(text).find_first_of(L"\t\r\n")) << ToUtf8(text);
    }
}

TEST_F(RemovalLogTest, WithoutTheVariableNothingIsWritten)
{
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
    OpenRemovalLog(L"v_meet");
    EXPECT_FALSE(IsRemovalLogOpen());
    LogRemoval(ActionRemoved, KindFile, L"C:\\x");
    CloseRemovalLog();
    EXPECT_FALSE(FileExists(kLogFile));
}

TEST_F(RemovalLogTest, AHeaderOneLinePerActionAndASummary)
{
    ScratchFolder scratch(L"log-lines");
    const std::wstring stays = scratch / L"stays.dll";
    ASSERT_TRUE(WriteTextFile(stays, "x"));
    Open();
    ASSERT_TRUE(IsRemovalLogOpen());
    SetRemovalLogStage(3);
    LogRemoval(ActionRemoved, KindFile, L"C:\\Zenqo\\a\tb.dll");
    LogRemoval(ActionKept, KindFolder, L"C:\\Zenqo\\Connect", L"connect folder");
    LogRemoval(ActionQueued, KindFile, L"C:\\Zenqo\\\x00e9t\x00e9.dll");
    LogRemovalFailure(KindFile, stays.c_str(), 87);
    SetRemovalLogStage(6);
    LogRemovalRequest("https://user:secret@ra.example/zenqo/unreg.asp?hid=1&pw=SECRET#frag", 200);
    SetRemovalLogStage(-1);
    LogRemoval(ActionBusy, KindEvent, L"Global\\$#ZenqoRQInMeeting#$", L"owner unknown");
    LogRemovalEntry(ActionKept, KindFile, L"C:\\Zenqo\\deep", L"name.dat", RulePathTooLong);
    LogRemoval(ActionRefused, KindFile, L"C:\\Zenqo\\x.dll", L"link");
    NoteRemovalRestartNeeded();
    std::string text = CloseAndRead(3010);

    std::vector<std::string> lines = LinesOf(text);
    ASSERT_FALSE(lines.empty());
    const std::string& header = lines.front();
    EXPECT_EQ(0u, header.find("# qxcliun removal log: qxcliun ")) << header;
    EXPECT_NE(std::string::npos, header.find(", Windows ")) << header;
    EXPECT_NE(std::string::npos, header.find(" UTC, user ")) << header;
    EXPECT_NE(std::string::npos, header.find("(elevated)")) << header;
    EXPECT_TRUE(EndsWith(header, ", command line: v_meet /quiet")) << header;
    EXPECT_EQ(std::string::npos, header.find('\t'));

    std::vector<std::string> expected = {
        "3\tremoved\tfile\tC:\\Zenqo\\a b.dll",
        "3\tkept\tfolder\tC:\\Zenqo\\Connect\tconnect folder",
        "3\tqueued\tfile\tC:\\Zenqo\\\xc3\xa9t\xc3\xa9.dll",
        "3\tfailed\tfile\t" + qxtest::ToUtf8(stays) + "\terror 87",
        "6\tsent\trequest\thttps://ra.example/zenqo/unreg.asp\tstatus 200",
        "-1\tbusy\tevent\tGlobal\\$#ZenqoRQInMeeting#$\towner unknown",
        "-1\tkept\tfile\tC:\\Zenqo\\deep\\name.dat\tpath too long",
        "-1\trefused\tfile\tC:\\Zenqo\\x.dll\tlink",
    };
    EXPECT_EQ(expected, ActionLines(text));
    std::vector<std::string> summary = {
        "# summary: removed 1, queued 1, scheduled 0, kept 2, refused 1, failed 1, restart needed: yes, exit code 3010",
        "# kept 1: connect folder",
        "# kept 1: path too long",
        "# failed: file " + qxtest::ToUtf8(stays) + ", error 87",
    };
    EXPECT_EQ(summary, SummaryLines(text));
    EXPECT_EQ(std::string::npos, text.find("secret"));
    EXPECT_EQ(std::string::npos, text.find("SECRET"));
}

// Whatever the caller holds (a predefined root, a key it opened, a view flag,
// a spelling of its own), a key is named by its root and view as the registry
// names it.
TEST_F(RemovalLogTest, KeyLinesNameTheirRootAndViewAsTheRegistryDoes)
{
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kPlacesKey) + L"\\Kept", KEY_WOW64_32KEY));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kPlacesKey) + L"\\Native", KEY_WOW64_64KEY));
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, std::wstring(kPlacesKey) + L"\\User"));
    HKEY opened32 = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPlacesKey, 0, KEY_READ | KEY_WOW64_32KEY, &opened32));
    std::wstring userSid = CurrentUserSid();

    Open();
    LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Software\\QxLogPlaces\\Gone");
    LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"SOFTWARE\\QXLOGPLACES\\KEPT", L"holds subkeys");
    LogRemovalKey(ActionRemoved, opened32, KEY_WOW64_32KEY, L"Gone\\Deeper");
    LogRemovalKey(ActionKept, opened32, KEY_WOW64_32KEY, NULL, L"upper level kept");
    LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"Software\\QxLogPlaces\\Native\\Gone");
    LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, 0, L"SYSTEM\\CurrentControlSet\\Services\\qxgone");
    LogRemovalKey(ActionRemoved, HKEY_CLASSES_ROOT, 0, L"CLSID\\{6C1B3A52-93E4-4F0D-A8C7-2F5E1D9B7A30}");
    LogRemovalKey(ActionRemoved, HKEY_CURRENT_USER, 0, L"Software\\QxLogPlaces\\User\\Gone");
    LogRemovalKey(ActionRemoved, HKEY_USERS, 0, (userSid + L"\\Software\\QxLogPlaces\\User\\Other").c_str());
    LogRemovalKey(ActionRemoved, HKEY_USERS, 0, L".DEFAULT\\Software\\QxGone");
    LogRemovalValue(ActionRemoved, opened32, KEY_WOW64_32KEY, L"Kept", L"Path");
    LogRemovalKeyFailure(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Software\\QxLogPlaces\\Kept", 1018);
    RegCloseKey(opened32);
    std::string text = CloseAndRead();

    std::vector<std::string> expected = {
        "0\tremoved\tkey\tHKLM(32)\\Software\\QxLogPlaces\\Gone",
        "0\tkept\tkey\tHKLM(32)\\Software\\QxLogPlaces\\Kept\tholds subkeys",
        "0\tremoved\tkey\tHKLM(32)\\Software\\QxLogPlaces\\Gone\\Deeper",
        "0\tkept\tkey\tHKLM(32)\\Software\\QxLogPlaces\tupper level kept",
        "0\tremoved\tkey\tHKLM\\Software\\QxLogPlaces\\Native\\Gone",
        "0\tremoved\tkey\tHKLM\\System\\CurrentControlSet\\Services\\qxgone",
        "0\tremoved\tkey\tHKLM(32)\\Software\\Classes\\CLSID\\{6C1B3A52-93E4-4F0D-A8C7-2F5E1D9B7A30}",
        "0\tremoved\tkey\tHKCU\\Software\\QxLogPlaces\\User\\Gone",
        "0\tremoved\tkey\tHKCU\\Software\\QxLogPlaces\\User\\Other",
        "0\tremoved\tkey\tHKU\\.Default\\Software\\QxGone",
        "0\tremoved\tvalue\tHKLM(32)\\Software\\QxLogPlaces\\Kept\\[Path]",
        "0\tfailed\tkey\tHKLM(32)\\Software\\QxLogPlaces\\Kept\terror 1018",
    };
    EXPECT_EQ(expected, ActionLines(text));
    EXPECT_EQ(std::string::npos, text.find("(key)"));
    EXPECT_EQ(std::string::npos, text.find("Wow6432Node"));
}

// Paths in the spelling that their folders list, also when the caller had an
// upper-case copy and the entry is gone; a "file" that is a folder is written
// as a folder.
TEST_F(RemovalLogTest, PathsAreSpeltAsListedAndFoldersAreFolders)
{
    ScratchFolder scratch(L"log-spelling");
    std::wstring suite = scratch / L"Zenqo";
    ASSERT_TRUE(MakeFolders(suite + L"\\Sub Folder"));
    ASSERT_TRUE(WriteTextFile(suite + L"\\Sub Folder\\Kept.dll", "k"));
    ASSERT_TRUE(WriteTextFile(suite + L"\\Sub Folder\\Gone.dll", "g"));

    Open();
    LogRemoval(ActionQueued, KindFile, ToUpperAscii(suite + L"\\Sub Folder").c_str());
    LogRemoval(ActionKept, KindFile, ToUpperAscii(suite + L"\\Sub Folder\\Kept.dll").c_str(), L"own file");
    ASSERT_TRUE(DeleteFileW((suite + L"\\Sub Folder\\Gone.dll").c_str()));
    LogRemoval(ActionRemoved, KindFile, ToUpperAscii(suite + L"\\Sub Folder\\Gone.dll").c_str());
    RemoveTree(suite);
    // Gone, with its entries logged before: the spelling they had.
    LogRemoval(ActionRemoved, KindFolder, ToUpperAscii(suite + L"\\Sub Folder").c_str());
    LogRemoval(ActionRemoved, KindFolder, ToUpperAscii(suite).c_str());
    std::string text = CloseAndRead();

    std::string folder = qxtest::ToUtf8(suite);
    std::vector<std::string> expected = {
        "0\tqueued\tfolder\t" + folder + "\\Sub Folder",
        "0\tkept\tfile\t" + folder + "\\Sub Folder\\Kept.dll\town file",
        "0\tremoved\tfile\t" + folder + "\\Sub Folder\\GONE.DLL",
        "0\tremoved\tfolder\t" + folder + "\\Sub Folder",
        "0\tremoved\tfolder\t" + folder,
    };
    EXPECT_EQ(expected, ActionLines(text));
}

TEST_F(RemovalLogTest, AKeptLineIsWrittenOncePerEntryAndRule)
{
    Open();
    for (int i = 0; i < 3; ++i)
        LogRemoval(ActionKept, KindFolder, L"C:\\Zenqo\\Connect", L"CONNECT");
    LogRemoval(ActionKept, KindFolder, L"C:\\Zenqo\\Connect", L"a brand folder: emptied, kept");
    LogRemovalKey(ActionKept, HKEY_CURRENT_USER, 0, L"Software\\QxLogPlaces\\Addins", L"holds a kept subkey");
    LogRemovalKey(ActionKept, HKEY_CURRENT_USER, 0, L"Software\\QxLogPlaces\\Addins", L"holds a kept subkey");
    std::string text = CloseAndRead();

    std::vector<std::string> expected = {
        "0\tkept\tfolder\tC:\\Zenqo\\Connect\tCONNECT",
        "0\tkept\tfolder\tC:\\Zenqo\\Connect\ta brand folder: emptied, kept",
        "0\tkept\tkey\tHKCU\\Software\\QxLogPlaces\\Addins\tholds a kept subkey",
    };
    EXPECT_EQ(expected, ActionLines(text));
    std::vector<std::string> summary = {
        "# summary: removed 0, queued 0, scheduled 0, kept 3, refused 0, failed 0, restart needed: no, exit code 0",
        "# kept 1: CONNECT",
        "# kept 1: a brand folder: emptied, kept",
        "# kept 1: holds a kept subkey",
        "# kept again and not written again (the same entry and rule): 3",
    };
    EXPECT_EQ(summary, SummaryLines(text));
}

TEST_F(RemovalLogTest, ManyLinesPastTheBufferAllArrive)
{
    Open();
    for (int i = 0; i < 2000; ++i) {
        wchar_t path[64];
        wsprintfW(path, L"C:\\Zenqo\\file%04d.dat", i);
        LogRemoval(ActionRemoved, KindFile, path);
    }
    std::vector<std::string> lines = ActionLines(CloseAndRead());
    ASSERT_EQ(2000u, lines.size());
    EXPECT_EQ("0\tremoved\tfile\tC:\\Zenqo\\file0000.dat", lines.front());
    EXPECT_EQ("0\tremoved\tfile\tC:\\Zenqo\\file1999.dat", lines.back());
}

// The variable may come from a user's own environment: the log appends only
// to a file it made (its header starts it), never through a link, and a path
// that names anything else gets no log at all.
TEST_F(RemovalLogTest, AppendsOnlyToAFileThatALogMade)
{
    ScratchFolder scratch(L"log-file");
    const std::string someoneElses = "another program's data\r\n";
    std::wstring target = scratch / L"target";
    ASSERT_TRUE(MakeFolders(target));
    std::wstring linked = scratch / L"linked";
    ASSERT_TRUE(fstest::MakeFolderLink(linked, target));

    struct FileCase {
        const char* name;
        std::wstring path;
        std::function<bool()> lay;
        bool logged;
    } cases[] = {
        {"NewFile", scratch / L"new.log", [] { return true; }, true},
        {"EarlierLog", scratch / L"earlier.log",
         [&] { return WriteTextFile(scratch / L"earlier.log", "# qxcliun removal log: earlier run\r\n"); }, true},
        {"SomeoneElsesFile", scratch / L"other.txt", [&] { return WriteTextFile(scratch / L"other.txt", someoneElses); },
         false},
        {"AFolder", scratch / L"folder.log", [&] { return MakeFolders(scratch / L"folder.log"); }, false},
        // A second name of a file that starts like a log: the file is another's.
        {"AHardLink", scratch / L"hard.log",
         [&] {
             return WriteTextFile(target + L"\\victim.log", "# qxcliun removal log: looks like one\r\n")
                    && CreateHardLinkW((scratch / L"hard.log").c_str(), (target + L"\\victim.log").c_str(), NULL);
         },
         false},
        {"ThroughAFolderLink", linked + L"\\through.log", [] { return true; }, false},
        {"NotAFullPath", L"relative.log", [] { return true; }, false},
        {"DotComponent", scratch / L"target\\..\\dots.log", [] { return true; }, false},
    };
    for (FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.lay());
        std::string before = ReadTextFile(c.path);
        SetEnvironmentVariableW(L"QXCLIUN_LOG", c.path.c_str());
        OpenRemovalLog(L"v_meet");
        EXPECT_EQ(c.logged, IsRemovalLogOpen() != FALSE);
        LogRemoval(ActionRemoved, KindFile, L"C:\\Zenqo\\x.dll");
        CloseRemovalLog();
        std::string after = ReadTextFile(c.path);
        if (c.logged) {
            EXPECT_EQ(0u, after.find(before));
            EXPECT_EQ(before.size(), after.find("# qxcliun removal log: qxcliun ", before.size()));
            EXPECT_NE(std::string::npos, after.find("\tremoved\tfile\tC:\\Zenqo\\x.dll\r\n"));
        } else {
            EXPECT_EQ(before, after);
        }
    }
    EXPECT_EQ("# qxcliun removal log: looks like one\r\n", ReadTextFile(target + L"\\victim.log"));
    EXPECT_FALSE(PathExists(target + L"\\through.log"));
    EXPECT_FALSE(PathExists(TestBinFile(L"relative.log")));
    EXPECT_FALSE(PathExists(scratch / L"dots.log"));
    fstest::RemoveFolderLink(linked);
}

// Without a file (the deployment mode with no log asked for) failures are
// still counted; each stands until a later act takes its subject or the
// subject is found gone.
TEST_F(RemovalLogTest, AFailureStandsUntilItsSubjectIsGone)
{
    ScratchFolder scratch(L"log-failures");
    std::wstring stays = scratch / L"stays.dll";
    std::wstring goesLater = scratch / L"goes-later.dll";
    std::wstring queuedLater = scratch / L"queued-later.dll";
    for (const std::wstring& file : {stays, goesLater, queuedLater})
        ASSERT_TRUE(WriteTextFile(file, "x"));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kPlacesKey) + L"\\Stays", KEY_WOW64_32KEY));
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);

    OpenRemovalLog(L"/quiet");
    EXPECT_FALSE(IsRemovalLogOpen());
    CountRemovalOutcomes();
    EXPECT_TRUE(IsRemovalLogOpen());
    LogRemovalFailure(KindFile, stays.c_str(), 1920);
    LogRemovalFailure(KindFile, goesLater.c_str(), 1920);
    LogRemovalFailure(KindFile, queuedLater.c_str(), 1920);
    LogRemovalKeyFailure(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Software\\QxLogPlaces\\Stays", 1018);
    LogRemovalKeyFailure(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Software\\QxLogPlaces\\NeverThere", 1018);
    // Windows Installer could not remove it; the records went afterwards.
    LogRemovalFailure(KindProduct, L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F9}", 1612);
    LogRemovalFailure(KindPrinter, L"Zenqo Document Loader", 1801);
    // The key that was never there and the product that Windows Installer no
    // longer knows are settled at once.
    EXPECT_EQ(5u, CountStandingRemovalFailures());
    ASSERT_TRUE(DeleteFileW(goesLater.c_str()));
    LogRemoval(ActionQueued, KindFile, ToUpperAscii(queuedLater).c_str());
    // stays.dll, the key that stays and the printer (which cannot be looked up) stand.
    EXPECT_EQ(3u, CountStandingRemovalFailures());
    ASSERT_TRUE(DeleteFileW(stays.c_str()));
    EXPECT_EQ(2u, CountStandingRemovalFailures());
    CloseRemovalLog();
    EXPECT_FALSE(IsRemovalLogOpen());
    EXPECT_EQ(0u, CountStandingRemovalFailures());
}

} // namespace
