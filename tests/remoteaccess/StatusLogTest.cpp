// The agent's status log "xstatus.log": what is loaded, what is written back,
// and files of that name that are not the agent's log.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TestSupport.h"
#include "remoteaccess/RAHost.h"
#include "remoteaccess/StatusLog.h"

using namespace qxtest;

namespace {

// A record whose first word is its number (never 0 for number >= 1) and whose
// last byte marks its end, so that a shifted or cut copy shows.
std::string Record(unsigned number)
{
    std::string record(kStatusRecordBytes, static_cast<char>('a' + number % 26));
    record[0] = static_cast<char>(number & 0xFF);
    record[1] = static_cast<char>((number >> 8) & 0xFF);
    record[kStatusRecordBytes - 1] = '|';
    return record;
}

std::string EmptyRecord()
{
    std::string record(kStatusRecordBytes, 'e');
    record[0] = 0;
    record[1] = 0;
    return record;
}

std::string Log(unsigned count, const std::vector<std::string>& records)
{
    std::string log(reinterpret_cast<const char*>(&count), 4);
    for (const std::string& record : records)
        log += record;
    return log;
}

std::vector<std::string> Numbered(unsigned first, unsigned last)
{
    std::vector<std::string> records;
    for (unsigned n = first; n <= last; ++n)
        records.push_back(Record(n));
    return records;
}

class StatusLog : public ::testing::Test {
protected:
    StatusLog() : folder(L"statuslog"), path(narrow(folder / L"xstatus.log")) {}
    static std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
    std::wstring WidePath() const { return std::wstring(path.begin(), path.end()); }

    // Loads the file and writes it back as the host record does.
    BOOL RoundTrip()
    {
        StatusRecord* records = AllocateStatusRecords();
        EXPECT_TRUE(records != NULL);
        DWORD count = 0;
        BOOL writable = ReadStatusLogFile(path.c_str(), records, &count);
        if (writable)
            WriteStatusLogFile(path.c_str(), records, count);
        FreeStatusRecords(records);
        return writable;
    }

    ScratchFolder folder;
    std::string path;
};

TEST_F(StatusLog, KeepsTheLastTwoHundredOfALongerLog)
{
    ASSERT_TRUE(WriteTextFile(WidePath(), Log(250, Numbered(1, 250))));
    EXPECT_TRUE(RoundTrip());
    EXPECT_EQ(Log(200, Numbered(51, 250)), ReadTextFile(WidePath()));
}

TEST_F(StatusLog, AnEmptyRecordEndsTheList)
{
    std::vector<std::string> records = Numbered(1, 2);
    records.push_back(EmptyRecord());
    records.push_back(Record(4));
    ASSERT_TRUE(WriteTextFile(WidePath(), Log(4, records)));
    EXPECT_TRUE(RoundTrip());
    EXPECT_EQ(Log(2, Numbered(1, 2)), ReadTextFile(WidePath()));
}

TEST_F(StatusLog, AnAbsentLogIsWrittenWithNoRecords)
{
    EXPECT_TRUE(RoundTrip());
    EXPECT_EQ(Log(0, {}), ReadTextFile(WidePath()));
}

// Only a file of exactly 4 + 174 x N bytes is the agent's log; any other stays as it was.
TEST_F(StatusLog, AFileOfAnotherSizeIsLeftAlone)
{
    const std::string others[] = {
        "",
        "abc",
        "a user's notes, not a status log at all\r\n",
        Log(3, Numbered(1, 3)) + "x",
        Log(5, Numbered(1, 3)),
        Log(1, Numbered(1, 2)),
    };
    for (const std::string& content : others) {
        ASSERT_TRUE(WriteTextFile(WidePath(), content));
        EXPECT_FALSE(RoundTrip()) << content.size();
        EXPECT_EQ(content, ReadTextFile(WidePath())) << content.size();
    }
}

// The host record reads and writes the log by its name in the current folder.
TEST_F(StatusLog, TheHostRecordUsesTheCurrentFolder)
{
    ASSERT_TRUE(WriteTextFile(WidePath(), Log(2, Numbered(7, 8))));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    {
        CRAHost host;
        host.LoadStatusLog();
        EXPECT_EQ(2u, host.statusCount);
        ASSERT_TRUE(DeleteFileW(WidePath().c_str()));
        host.SaveStatusLog();
    }
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(Log(2, Numbered(7, 8)), ReadTextFile(WidePath()));
}

} // namespace
