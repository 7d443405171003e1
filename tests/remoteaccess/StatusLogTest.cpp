// The agent's status log "xstatus.log": what is loaded, what is written back,
// files of that name that are not the agent's log, and the current folder as
// a place that another user prepared (links, hard links, a swap between the
// reading and the writing): other files keep their content.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "LogCapture.h"
#include "AgentTestSupport.h"
#include "FsTestSupport.h"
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

// A log's count, size and digest: enough to tell two logs apart, and short in a failure's message.
std::string Summary(const std::string& log)
{
    unsigned count = 0;
    if (log.size() >= 4)
        memcpy(&count, log.data(), 4);
    unsigned digest = 2166136261u;
    for (unsigned char c : log)
        digest = (digest ^ c) * 16777619u;
    return "count " + std::to_string(count) + ", " + std::to_string(log.size()) + " bytes, digest "
           + std::to_string(digest);
}

// A well-formed log of 250 records: written back, it would keep only 200.
const std::string& LongLog()
{
    static const std::string log = Log(250, Numbered(1, 250));
    return log;
}

class StatusLog : public ::testing::Test {
protected:
    StatusLog() : folder(L"statuslog"), path(folder / L"xstatus.log") {}
    void TearDown() override { SetCurrentDirectoryW(TestBinDir().c_str()); }

    // Loads the file and writes it back as the host record does.
    BOOL RoundTrip()
    {
        StatusRecord* records = AllocateStatusRecords();
        EXPECT_TRUE(records != NULL);
        DWORD count = 0;
        CStatusLogFile file;
        BOOL writable = file.Load(path.c_str(), records, &count);
        file.Save(records, count);
        FreeStatusRecords(records);
        return writable;
    }

    // The host record's own reading and writing in folder, and what the
    // removal log said meanwhile.
    std::string HostRoundTrip(const std::wstring& currentFolder)
    {
        return qxtest::RemovalLogDuring(folder / L"removal.log", [&]() {
            EXPECT_TRUE(SetCurrentDirectoryW(currentFolder.c_str()));
            CRAHost host;
            host.LoadStatusLog();
            host.SaveStatusLog();
            SetCurrentDirectoryW(TestBinDir().c_str());
        });
    }

    ScratchFolder folder;
    std::wstring path;
};

TEST_F(StatusLog, KeepsTheLastTwoHundredOfALongerLog)
{
    ASSERT_TRUE(WriteTextFile(path, LongLog()));
    EXPECT_TRUE(RoundTrip());
    EXPECT_EQ(Summary(Log(200, Numbered(51, 250))), Summary(ReadTextFile(path)));
}

TEST_F(StatusLog, AnEmptyRecordEndsTheList)
{
    std::vector<std::string> records = Numbered(1, 2);
    records.push_back(EmptyRecord());
    records.push_back(Record(4));
    ASSERT_TRUE(WriteTextFile(path, Log(4, records)));
    EXPECT_TRUE(RoundTrip());
    EXPECT_EQ(Summary(Log(2, Numbered(1, 2))), Summary(ReadTextFile(path)));
}

TEST_F(StatusLog, AnAbsentLogIsWrittenWithNoRecords)
{
    EXPECT_TRUE(RoundTrip());
    EXPECT_EQ(Summary(Log(0, {})), Summary(ReadTextFile(path)));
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
        ASSERT_TRUE(WriteTextFile(path, content));
        EXPECT_FALSE(RoundTrip()) << content.size();
        EXPECT_EQ(Summary(content), Summary(ReadTextFile(path))) << content.size();
    }
}

// The host record reads and writes the log by its name in the current folder,
// through the file it read: deleting the name meanwhile is refused.
TEST_F(StatusLog, TheHostRecordUsesTheCurrentFolder)
{
    ASSERT_TRUE(WriteTextFile(path, Log(2, Numbered(7, 8))));
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    {
        CRAHost host;
        host.LoadStatusLog();
        EXPECT_EQ(2u, host.statusCount);
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        host.SaveStatusLog();
    }
    EXPECT_EQ(Summary(Log(2, Numbered(7, 8))), Summary(ReadTextFile(path)));
}

// ---- another user's preparations ------------------------------------------------

// Another name of a file elsewhere: writing the log back would rewrite it.
TEST_F(StatusLog, AHardLinkedLogIsLeftAlone)
{
    const std::wstring canary = folder / L"other.dat";
    ASSERT_TRUE(WriteTextFile(canary, LongLog()));
    ASSERT_TRUE(CreateHardLinkW(path.c_str(), canary.c_str(), NULL));

    std::string log = HostRoundTrip(folder.Path());

    EXPECT_EQ(Summary(LongLog()), Summary(ReadTextFile(canary)));
    EXPECT_NE(std::string::npos, log.find("\tkept\tfile\t" + ToUtf8(path) + "\tstatus log: has other hard links\r\n"))
        << log;
}

// Between the reading and the writing, the log is renamed away and another
// file's second name put in its place: what is written goes to the file that
// was read (it is held: the rename is refused), never to the other file.
TEST_F(StatusLog, ASwapBetweenReadingAndWritingReachesNoOtherFile)
{
    const std::wstring canary = folder / L"other.dat";
    const std::wstring moved = folder / L"xstatus.old";
    ASSERT_TRUE(WriteTextFile(path, LongLog()));
    ASSERT_TRUE(WriteTextFile(canary, Log(3, Numbered(900, 902))));
    StatusRecord* records = AllocateStatusRecords();
    ASSERT_TRUE(records != NULL);
    DWORD count = 0;
    CStatusLogFile file;
    ASSERT_TRUE(file.Load(path.c_str(), records, &count));

    bool swapped = MoveFileExW(path.c_str(), moved.c_str(), 0) != FALSE;
    if (swapped)
        EXPECT_TRUE(CreateHardLinkW(path.c_str(), canary.c_str(), NULL));
    file.Save(records, count);
    file.Close();
    FreeStatusRecords(records);

    EXPECT_FALSE(swapped);
    EXPECT_EQ(Summary(Log(3, Numbered(900, 902))), Summary(ReadTextFile(canary)));
    EXPECT_EQ(Summary(Log(200, Numbered(51, 250))), Summary(ReadTextFile(swapped ? moved : path)));
}

struct LinkedFolderCase {
    const char* name;
    bool logInTarget;   // the folder the link leads to holds a log of its own
};

class StatusLogThroughAFolderLink : public StatusLog, public ::testing::WithParamInterface<LinkedFolderCase> {};

// The current folder is a link (made on the host side under Wine) to another
// folder, the system folder's stand-in: nothing there is created or rewritten.
TEST_P(StatusLogThroughAFolderLink, NeitherCreatesNorRewritesThere)
{
    const std::wstring target = folder / L"system";
    const std::wstring link = folder / L"work";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), NULL));
    if (GetParam().logInTarget)
        ASSERT_TRUE(WriteTextFile(target + L"\\xstatus.log", LongLog()));
    ASSERT_TRUE(fstest::MakeFolderLink(link, target));

    std::string log = HostRoundTrip(link);
    fstest::RemoveFolderLink(link);

    if (GetParam().logInTarget)
        EXPECT_EQ(Summary(LongLog()), Summary(ReadTextFile(target + L"\\xstatus.log")));
    else
        EXPECT_FALSE(FileExists(target + L"\\xstatus.log"));
    EXPECT_NE(std::string::npos, log.find("\tstatus log: reached through a link\r\n")) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusLogThroughAFolderLink,
                         ::testing::Values(LinkedFolderCase{"WouldRewrite", true},
                                           LinkedFolderCase{"WouldCreate", false}),
                         [](const ::testing::TestParamInfo<LinkedFolderCase>& info) {
                             return std::string(info.param.name);
                         });

// A link (made on the host side) that points to a file not there yet: Wine
// shows no entry at all, and a creation through the link would make that
// file. The log is created only where no entry of its name is: nothing is.
TEST_F(StatusLog, ALinkToAMissingFileCreatesNothing)
{
    const std::wstring target = folder / L"victim.dll";
    ASSERT_TRUE(WriteTextFile(target, "x"));
    ASSERT_TRUE(fstest::MakeHostFileLink(path, target));
    ASSERT_TRUE(DeleteFileW(target.c_str()));

    std::string log = HostRoundTrip(folder.Path());

    EXPECT_FALSE(FileExists(target));
    EXPECT_NE(std::string::npos, log.find("\tstatus log: appeared during the removal\r\n")) << log;
    ASSERT_TRUE(WriteTextFile(target, "x"));
    fstest::RemoveHostFileLink(path);
}

// What Wine cannot show: a link to a file is a plain file to Wine, and Wine
// makes no file links, junctions or reparse tags of Windows code. The
// decision is taken on what the opened entry and its path tell.
struct RefusalCase {
    const char* name;
    BOOL reachedThroughLink;
    DWORD attributes;
    BOOL tagKnown;
    DWORD tag;
    DWORD links;
    ULONGLONG size;
    BOOL countRead;
    DWORD storedCount;
    const wchar_t* rule;   // NULL: the agent's log
};

class StatusLogRefusalCases : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StatusLogRefusalCases, LeavesAloneWhatIsNotTheAgentsPlainFile)
{
    const RefusalCase& c = GetParam();
    StatusLogFacts facts;
    facts.reachedThroughLink = c.reachedThroughLink;
    facts.attributes = c.attributes;
    facts.tagKnown = c.tagKnown;
    facts.tag = c.tag;
    facts.links = c.links;
    facts.size = c.size;
    facts.countRead = c.countRead;
    facts.storedCount = c.storedCount;
    const wchar_t* rule = RemovalRuleName(StatusLogRefusal(facts));
    if (c.rule)
        EXPECT_STREQ(c.rule, rule);
    else
        EXPECT_TRUE(rule == NULL) << std::wstring(rule ? rule : L"");
}

const DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;
const DWORD kFileReparse = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
const ULONGLONG kTwoRecords = 4 + 2 * 174;
const wchar_t kLink[] = L"status log: a link";

INSTANTIATE_TEST_SUITE_P(
    Table, StatusLogRefusalCases,
    ::testing::Values(
        RefusalCase{"PlainLog", FALSE, kFile, TRUE, 0, 1, kTwoRecords, TRUE, 2, NULL},
        RefusalCase{"EmptyLog", FALSE, kFile, TRUE, 0, 1, 4, TRUE, 0, NULL},
        RefusalCase{"FileSymbolicLink", FALSE, kFileReparse, TRUE, IO_REPARSE_TAG_SYMLINK, 1, 0, FALSE, 0, kLink},
        RefusalCase{"MountPoint", FALSE, kFileReparse, TRUE, IO_REPARSE_TAG_MOUNT_POINT, 1, 0, FALSE, 0, kLink},
        RefusalCase{"TagZero", FALSE, kFileReparse, TRUE, 0, 1, kTwoRecords, TRUE, 2, kLink},
        RefusalCase{"TagUnreadable", FALSE, kFileReparse, FALSE, 0, 1, kTwoRecords, TRUE, 2, kLink},
        // A deduplicated file is a reparse point too, but a file like any other.
        RefusalCase{"DeduplicatedLog", FALSE, kFileReparse, TRUE, IO_REPARSE_TAG_DEDUP, 1, kTwoRecords, TRUE, 2,
                    NULL},
        // Under Wine the opened handle follows a host link that the path still shows.
        RefusalCase{"PathShowsALink", TRUE, kFile, TRUE, 0, 1, kTwoRecords, TRUE, 2, kLink},
        RefusalCase{"Folder", FALSE, FILE_ATTRIBUTE_DIRECTORY, TRUE, 0, 1, 0, FALSE, 0, L"status log: not a file"},
        RefusalCase{"TwoHardLinks", FALSE, kFile, TRUE, 0, 2, kTwoRecords, TRUE, 2,
                    L"status log: has other hard links"},
        RefusalCase{"NoCount", FALSE, kFile, TRUE, 0, 1, 3, FALSE, 0, L"status log: not the agent's log"},
        RefusalCase{"SizeOfAnotherCount", FALSE, kFile, TRUE, 0, 1, kTwoRecords, TRUE, 3,
                    L"status log: not the agent's log"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
