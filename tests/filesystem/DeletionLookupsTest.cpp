// The own-program test and the queue's duplicate test answer from their
// lookups exactly as the plain comparisons do: the own-program test converts
// both paths to their short forms and compares them ignoring case; the queue
// compares whole paths ignoring the case of ASCII letters.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "util/HeapText.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

// ---- the own-program test --------------------------------------------------------------

// The comparison as the deletion primitives describe it, with no shortcut
// (ShortPath gives the path itself when it has no short form).
bool PlainIsOwnProgramFile(const std::wstring& own, const std::wstring& path)
{
    return lstrcmpiW(ShortPath(own).c_str(), ShortPath(path).c_str()) == 0;
}

enum Expect { No, Yes, AsPlain };  // AsPlain: as the conversions of this file system decide

struct OwnCase {
    const char* name;
    const wchar_t* path;    // "<own>" is the program's folder; "<other>" another folder
    Expect expect;
};

// The program is "<own>\Zenqo Uninstall Program.exe", a name with a short form of its own.
const OwnCase kOwnCases[] = {
    {"LongName", L"<own>\\Zenqo Uninstall Program.exe", Yes},
    {"LongNameInOtherCase", L"<OWN>\\ZENQO UNINSTALL PROGRAM.EXE", Yes},
    {"ShortName", L"<short>", Yes},
    {"ShortNameInLowerCase", L"<short-lower>", Yes},
    {"TrailingDot", L"<own>\\Zenqo Uninstall Program.exe.", AsPlain},
    {"TrailingSpaces", L"<own>\\Zenqo Uninstall Program.exe  ", AsPlain},
    {"TrailingBackslash", L"<own>\\Zenqo Uninstall Program.exe\\", AsPlain},
    {"ForwardSlashes", L"<own-slashes>/Zenqo Uninstall Program.exe", AsPlain},
    {"ThroughDotDot", L"<own>\\..\\<own-name>\\Zenqo Uninstall Program.exe", AsPlain},
    {"SameNameInOtherFolder", L"<other>\\Zenqo Uninstall Program.exe", No},
    {"OtherFileBeside", L"<own>\\Zenqo Uninstall Helper.exe", No},
    {"ShortNameOfOtherFileBeside", L"<short-helper>", No},
    {"FolderOfTheProgram", L"<own>", No},
    {"Empty", L"", No},
};

class OwnProgramFiles : public ::testing::Test {
protected:
    OwnProgramFiles() : scratch(L"ownprogram") {}
    void SetUp() override
    {
        ownFolder = scratch / L"Uninst";
        otherFolder = scratch / L"Other";
        own = ownFolder + L"\\Zenqo Uninstall Program.exe";
        helper = ownFolder + L"\\Zenqo Uninstall Helper.exe";
        ASSERT_TRUE(WriteTextFile(own, "program"));
        ASSERT_TRUE(WriteTextFile(helper, "helper"));
        ASSERT_TRUE(WriteTextFile(otherFolder + L"\\Zenqo Uninstall Program.exe", "another program"));
        ASSERT_NE(own, ShortPath(own)) << "the file system gave the program no short name";
    }
    std::wstring Expand(const std::wstring& pattern) const
    {
        std::wstring text = pattern;
        Replace(&text, L"<short-lower>", Lower(ShortPath(own)));
        Replace(&text, L"<short-helper>", ShortPath(helper));
        Replace(&text, L"<short>", ShortPath(own));
        Replace(&text, L"<OWN>", ToUpperAscii(ownFolder));
        Replace(&text, L"<own-slashes>", Slashes(ownFolder));
        Replace(&text, L"<own-name>", L"Uninst");
        Replace(&text, L"<own>", ownFolder);
        Replace(&text, L"<other>", otherFolder);
        return text;
    }
    static void Replace(std::wstring* text, const std::wstring& from, const std::wstring& to)
    {
        size_t at = text->find(from);
        if (at != std::wstring::npos)
            text->replace(at, from.size(), to);
    }
    static std::wstring Lower(std::wstring text)
    {
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(towlower(text[i]));
        return text;
    }
    static std::wstring Slashes(std::wstring text)
    {
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = text[i] == L'\\' ? L'/' : text[i];
        return text;
    }
    ScratchFolder scratch;
    std::wstring ownFolder, otherFolder, own, helper;
};

class OwnProgramTest : public OwnProgramFiles, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnProgramTest, AnswersAsTheShortFormComparison)
{
    const OwnCase& c = GetParam();
    const std::wstring path = Expand(c.path);
    // The program's path as the module gives it, and in its short form.
    const std::wstring ownSpellings[] = {own, ShortPath(own)};
    for (size_t i = 0; i < sizeof(ownSpellings) / sizeof(ownSpellings[0]); ++i) {
        SCOPED_TRACE(::testing::Message() << "program path " << std::string(ownSpellings[i].begin(), ownSpellings[i].end())
                                          << ", path " << std::string(path.begin(), path.end()));
        CUnInstallDlg dlg;
        lstrcpynW(dlg.ownModulePath, ownSpellings[i].c_str(), kPathChars);
        bool plain = PlainIsOwnProgramFile(ownSpellings[i], path);
        EXPECT_EQ(plain, IsOwnProgramFile(&dlg, path.c_str()) != FALSE);
        // A second question is answered from the learnt names.
        EXPECT_EQ(plain, IsOwnProgramFile(&dlg, path.c_str()) != FALSE);
        if (c.expect != AsPlain)
            EXPECT_EQ(c.expect == Yes, plain) << "the table's expectation is wrong";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OwnProgramTest, ::testing::ValuesIn(kOwnCases),
                         [](const ::testing::TestParamInfo<OwnCase>& info) { return info.param.name; });

// The program path can change between questions (a dialog object is told
// another path), and the program's file can appear after a first question.
TEST_F(OwnProgramFiles, FollowsTheProgramPathAndAFileThatAppearsLater)
{
    CUnInstallDlg dlg;
    lstrcpynW(dlg.ownModulePath, own.c_str(), kPathChars);
    EXPECT_TRUE(IsOwnProgramFile(&dlg, ShortPath(own).c_str()));

    const std::wstring later = ownFolder + L"\\Zenqo Uninstall Later.exe";
    lstrcpynW(dlg.ownModulePath, later.c_str(), kPathChars);
    EXPECT_FALSE(IsOwnProgramFile(&dlg, ShortPath(own).c_str()));
    EXPECT_TRUE(IsOwnProgramFile(&dlg, later.c_str()));
    ASSERT_TRUE(WriteTextFile(later, "program"));
    ASSERT_NE(later, ShortPath(later));
    EXPECT_TRUE(IsOwnProgramFile(&dlg, ShortPath(later).c_str()));
}

// ---- the queue's duplicate test --------------------------------------------------------

bool PlainIsQueued(const std::vector<std::wstring>& queue, const std::wstring& path)
{
    for (size_t i = 0; i < queue.size(); ++i) {
        if (_wcsicmp(queue[i].c_str(), path.c_str()) == 0)
            return true;
    }
    return false;
}

// Queued one after the other; each goes into the queue unless the plain
// comparison finds it there already.
const wchar_t* const kQueueSequence[] = {
    L"C:\\Zenqo\\Halvex\\core.dll",
    L"c:\\zenqo\\HALVEX\\CORE.DLL",         // the same in other ASCII case
    L"C:\\Zenqo\\Halvex\\core.dll ",        // a trailing space: another path
    L"C:\\Zenqo\\Halvex\\Caf\u00e9.dll",
    L"C:\\Zenqo\\Halvex\\CAF\u00c9.DLL",    // other letters only match themselves
    L"C:\\Zenqo\\Halvex\\STRASSE.DLL",
    L"C:\\Zenqo\\Halvex\\stra\u00dfe.dll",
    L"C:\\Zenqo\\Halvex",
    L"C:\\ZENQO\\HALVEX",
    L"C:\\Zenqo\\Halvex\\core.dll",
};

TEST(PendingDeletionQueue, AddsWhatThePlainComparisonDoesNotFindInOrder)
{
    CUnInstallDlg dlg;
    std::vector<std::wstring> expected;
    for (size_t i = 0; i < sizeof(kQueueSequence) / sizeof(kQueueSequence[0]); ++i) {
        const std::wstring path = kQueueSequence[i];
        EXPECT_EQ(PlainIsQueued(expected, path), IsQueuedForDeletion(&dlg, path.c_str()) != FALSE) << i;
        if (!PlainIsQueued(expected, path))
            expected.push_back(path);
        QueueDeferredDeletion(&dlg, path.c_str());
        EXPECT_EQ(expected, Queued(dlg)) << i;
    }
    EXPECT_EQ(7u, expected.size());
}

// A queue that was handed to the system is empty again, and what is queued
// after that is queued anew; so is a queue that its owner emptied itself.
TEST(PendingDeletionQueue, TakesPathsAgainAfterTheQueueWasEmptied)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"queueagain");
    const std::wstring missing = scratch / L"gone.dll";
    CUnInstallDlg dlg;
    QueueDeferredDeletion(&dlg, missing.c_str());
    ScheduleDeferredDeletions(&dlg);    // a path that no longer exists is passed over
    ASSERT_EQ(0, dlg.pendingDeletions.GetCount());
    EXPECT_FALSE(IsQueuedForDeletion(&dlg, missing.c_str()));
    QueueDeferredDeletion(&dlg, missing.c_str());
    EXPECT_EQ(1, dlg.pendingDeletions.GetCount());

    for (int i = 0; i < dlg.pendingDeletions.GetCount(); ++i)
        FreeHeapText(dlg.pendingDeletions.GetAt(i));
    dlg.pendingDeletions.Clear();
    EXPECT_FALSE(IsQueuedForDeletion(&dlg, missing.c_str()));
    QueueDeferredDeletion(&dlg, ToUpperAscii(missing).c_str());
    QueueDeferredDeletion(&dlg, missing.c_str());
    std::vector<std::wstring> queued = Queued(dlg);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(ToUpperAscii(missing), queued[0]);
}

// Thousands of locked files: each is queued once, in the order met.
TEST(PendingDeletionQueue, KeepsThousandsOfPathsOnceEachInOrder)
{
    CUnInstallDlg dlg;
    const int kPaths = 3000;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kPaths; ++i) {
            wchar_t path[MAX_PATH];
            swprintf(path, MAX_PATH, round == 0 ? L"C:\\Zenqo\\Halvex\\file%05d.dll" : L"C:\\ZENQO\\HALVEX\\FILE%05d.DLL", i);
            QueueDeferredDeletion(&dlg, path);
        }
    }
    std::vector<std::wstring> queued = Queued(dlg);
    ASSERT_EQ(static_cast<size_t>(kPaths), queued.size());
    for (int i = 0; i < kPaths; i += 499) {
        wchar_t path[MAX_PATH];
        swprintf(path, MAX_PATH, L"C:\\Zenqo\\Halvex\\file%05d.dll", i);
        EXPECT_EQ(std::wstring(path), queued[i]);
    }
}

} // namespace
