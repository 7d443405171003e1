// The removal log: nothing happens without "QXCLIUN_LOG"; with it, one
// tab-separated UTF-8 line per action, appended, and no request query or
// credential in it.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "util/RemovalLog.h"

using namespace qxtest;

namespace {

const wchar_t kLogFile[] = L"C:\\qxtest\\removal-log-test.txt";

class RemovalLogTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteFileW(kLogFile); }
    void TearDown() override
    {
        CloseRemovalLog();
        SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
        DeleteFileW(kLogFile);
    }
    // The lines without their milliseconds field.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        std::string text = ReadTextFile(kLogFile);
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
};

TEST_F(RemovalLogTest, WithoutTheVariableNothingIsWritten)
{
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
    OpenRemovalLog();
    EXPECT_FALSE(IsRemovalLogOpen());
    LogRemoval(ActionRemoved, KindFile, L"C:\\x");
    CloseRemovalLog();
    EXPECT_FALSE(FileExists(kLogFile));
}

TEST_F(RemovalLogTest, WritesOneLinePerActionAndAppends)
{
    ASSERT_TRUE(WriteTextFile(kLogFile, "earlier run\r\n"));
    SetEnvironmentVariableW(L"QXCLIUN_LOG", kLogFile);
    OpenRemovalLog();
    ASSERT_TRUE(IsRemovalLogOpen());
    SetRemovalLogStage(3);
    LogRemoval(ActionRemoved, KindFile, L"C:\\Zenqo\\a\tb.dll");
    LogRemoval(ActionKept, KindFolder, L"C:\\Zenqo\\Connect", L"connect folder");
    LogRemoval(ActionQueued, KindFile, L"C:\\Zenqo\\\x00e9t\x00e9.dll");
    LogRemovalFailure(KindFile, L"C:\\Zenqo\\b", 87);
    SetRemovalLogStage(6);
    LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Software\\Zenqo");
    LogRemovalValue(ActionRemoved, HKEY_CURRENT_USER, 0, L"Software\\X", L"Path");
    LogRemovalRequest("https://user:secret@ra.example/zenqo/unreg.asp?hid=1&pw=SECRET#frag", 200);
    CloseRemovalLog();

    std::vector<std::string> lines = Lines();
    std::vector<std::string> expected = {
        "earlier run",
        "3\tremoved\tfile\tC:\\Zenqo\\a b.dll",
        "3\tkept\tfolder\tC:\\Zenqo\\Connect\tconnect folder",
        "3\tqueued\tfile\tC:\\Zenqo\\\xc3\xa9t\xc3\xa9.dll",
        "3\tfailed\tfile\tC:\\Zenqo\\b\terror 87",
        "6\tremoved\tkey\tHKLM(32)\\Software\\Zenqo",
        "6\tremoved\tvalue\tHKCU\\Software\\X\\[Path]",
        "6\tsent\trequest\thttps://ra.example/zenqo/unreg.asp\tstatus 200",
    };
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(std::string::npos, ReadTextFile(kLogFile).find("secret"));
    EXPECT_EQ(std::string::npos, ReadTextFile(kLogFile).find("SECRET"));
}

TEST_F(RemovalLogTest, ManyLinesPastTheBufferAllArrive)
{
    SetEnvironmentVariableW(L"QXCLIUN_LOG", kLogFile);
    OpenRemovalLog();
    for (int i = 0; i < 2000; ++i) {
        wchar_t path[64];
        wsprintfW(path, L"C:\\Zenqo\\file%04d.dat", i);
        LogRemoval(ActionRemoved, KindFile, path);
    }
    CloseRemovalLog();
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(2000u, lines.size());
    EXPECT_EQ("0\tremoved\tfile\tC:\\Zenqo\\file0000.dat", lines.front());
    EXPECT_EQ("0\tremoved\tfile\tC:\\Zenqo\\file1999.dat", lines.back());
}

} // namespace
