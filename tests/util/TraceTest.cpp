// Trace lines and the binding of the trace library, with the stand-in
// QXTRAC32.DLL that writes what it receives to QXTRAC32.log beside itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "SuppliedTrust.h"
#include "TestSupport.h"
#include "TraceLog.h"
#include "util/TraceLibrary.h"
#include "util/TraceLine.h"

namespace {

TEST(TraceLine, NumbersPointersAndCuts)
{
    struct Case {
        const char* name;
        std::string built;
        std::string expected;
    };
    std::string longText(600, 'x');
    Case cases[] = {
        { "decimal", TraceLine().Append("n=").AppendNumber(-42).Text(), "n=-42" },
        { "pointer", TraceLine().AppendPointer(reinterpret_cast<void*>(0x00ab0c00)).Text(), "0xab0c00" },
        { "decimal after pointer",
          TraceLine().AppendPointer(reinterpret_cast<void*>(0x10)).Append(" ").AppendNumber(16).Text(), "0x10 16" },
        { "url without query",
          TraceLine().AppendUrlWithoutQuery("http://h/zenqo/x.php?WID=a&WPW=secret").Text(), "http://h/zenqo/x.php" },
        { "url without any query", TraceLine().AppendUrlWithoutQuery("h/p").Text(), "h/p" },
        { "site with user info", TraceLine().AppendSiteWithoutSecrets("https://u:pw@h/a@b?TK=t").Text(), "https://h/a@b" },
        { "host with user info", TraceLine().AppendSiteWithoutSecrets("u:p@w@h:8080").Text(), "h:8080" },
        { "site without user info", TraceLine().AppendSiteWithoutSecrets("h/zenqo/a@b?x").Text(), "h/zenqo/a@b" },
        { "place", TraceLine().Append("failed").AppendPlace(123).Text(), "failed at file .\\util\\unurl, line 123" },
        { "cut at 512", TraceLine().Append(longText.c_str()).Append("more").Text(), std::string(512, 'x') },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].expected, cases[i].built) << cases[i].name;
}

TEST(TraceLine, ANegativeNumberInHexShowsItsTwosComplementDigits)
{
    TraceLine line;
    line.SetHexNext();
    line.AppendNumber(-1).Append(" ").AppendNumber(-1);
    EXPECT_STREQ("ffffffff -1", line.Text());
}

TEST(TraceLibrary, RegistersTheMapWritesLevelsAndForgetsEverythingOnUnload)
{
    // Wine's split token would refuse the library beside the test program.
    qxtest::SuppliedTrust supplied;
    qxtest::TraceLog log;
    ASSERT_TRUE(LoadTraceLibrary());
    EXPECT_TRUE(LoadTraceLibrary());  // bound before: no second registration
    TraceText(TraceInformation, "hello");
    TraceLine().Append("broken").TRACE_PLACE().Write(TraceError);
    UnloadTraceLibrary();
    TraceText(TraceInformation, "after unload");
    EXPECT_EQ(NULL, GetModuleHandleW(L"QXTRAC32.DLL"));

    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(4u, lines.size()) << log.Text();
    EXPECT_EQ("register|RA|0=Function/0,1=Information/1,2=Error/1", lines[0]);
    EXPECT_EQ("trace|RA|Information|1|hello", lines[1]);
    EXPECT_EQ(0u, lines[2].find("trace|RA|Error|2|broken at file .\\util\\unurl, line ")) << lines[2];
    EXPECT_EQ("cleanup", lines[3]);
}

}  // namespace

namespace {

// Where the trace library is taken from, and what a library of that name
// without the three exports gets: each case runs a copy of the probe program
// from a folder of its own. Wine's token is split and the library beside the
// probe is the user's own: the elevated program never loads it. With a token
// that is not split it is loaded in place, or from a copy of its own when
// others may change the probe's folder.
TEST(TraceLibrary, OnlyAFullLibraryBesideTheProgramIsBound)
{
    struct Case {
        const char* name;
        const wchar_t* besideProgram;     // copied as QXTRAC32.DLL beside the probe, or NULL
        const wchar_t* inCurrentFolder;   // copied as QXTRAC32.DLL into the current folder, or NULL
        const wchar_t* supplied;          // the probe's arguments
        const char* expected;
    } cases[] = {
        { "stand-in beside the program, Wine's own token", L"qxtrac32.dll", NULL, L"", "0 0 -\r\n0 0\r\n" },
        { "stand-in beside the program", L"qxtrac32.dll", NULL, L"--not-split", "1 1 place\r\n0 0\r\n" },
        { "stand-in beside the program in a folder others may change", L"qxtrac32.dll", NULL,
          L"--not-split --folder-others-may-change", "1 1 copy\r\n0 0\r\ncopy gone\r\n" },
        { "stand-in beside the program that others may change", L"qxtrac32.dll", NULL,
          L"--not-split --file-others-may-change", "0 0 -\r\n0 0\r\n" },
        { "library without the exports", L"plaindll.dll", NULL, L"--not-split", "0 0 -\r\n0 0\r\n" },
        { "none", NULL, NULL, L"--not-split", "0 0 -\r\n0 0\r\n" },
        { "only in the current folder", NULL, L"qxtrac32.dll", L"--not-split", "0 0 -\r\n0 0\r\n" },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        qxtest::ScratchFolder program(L"traceprobe");
        qxtest::ScratchFolder current(L"tracecwd");
        ASSERT_TRUE(qxtest::CopyFileTo(qxtest::TestBinFile(L"traceprobe.exe"), program / L"traceprobe.exe"));
        if (cases[i].besideProgram)
            ASSERT_TRUE(qxtest::CopyFileTo(qxtest::TestBinFile(cases[i].besideProgram), program / L"QXTRAC32.DLL"));
        if (cases[i].inCurrentFolder)
            ASSERT_TRUE(qxtest::CopyFileTo(qxtest::TestBinFile(cases[i].inCurrentFolder), current / L"QXTRAC32.DLL"));
        qxtest::ProcessResult run = qxtest::RunProcess(
            qxtest::Quote(program / L"traceprobe.exe") + L" " + cases[i].supplied, 30000, true, current.Path());
        ASSERT_TRUE(run.finished) << cases[i].name;
        EXPECT_EQ(cases[i].expected, run.output) << cases[i].name;
    }
}

}  // namespace
