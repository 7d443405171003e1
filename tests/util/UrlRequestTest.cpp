// The request object: its body buffer and its reference count.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "SuppliedTrust.h"
#include "TraceLog.h"
#include "util/TraceLibrary.h"
#include "util/TraceLine.h"
#include "util/unurl/UrlRequest.h"

namespace {

// The expected capacities follow (length / 8192 + 1) * 8192: 8191 bytes fit one step, 8192 already
// need a second, and 100 appends of 100 bytes make 10000 and so 16384. The "nothing" row shows
// that an append of zero bytes succeeds too and still leaves one step allocated.
TEST(UrlRequest, TheBodyBufferGrowsIn8192StepsAndKeepsASpareByte)
{
    struct Case {
        const char* name;
        std::vector<DWORD> appends;
        DWORD capacity;
    } cases[] = {
        { "one byte short of a step", { 8191 }, 8192 },
        { "exactly one step", { 8192 }, 16384 },
        { "a step in two appends", { 8191, 1 }, 16384 },
        { "nothing", { 0 }, 8192 },
        { "many small", std::vector<DWORD>(100, 100), 16384 },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        CUrlRequest* request = new CUrlRequest("http://h/", FALSE, NULL);
        std::string expected;
        for (size_t a = 0; a < cases[i].appends.size(); ++a) {
            // The letter changes with each append, so a piece copied to the wrong offset shows up
            // when the contents are compared.
            std::string piece(cases[i].appends[a], static_cast<char>('a' + a % 26));
            ASSERT_TRUE(request->AppendData(reinterpret_cast<const BYTE*>(piece.data()), cases[i].appends[a]))
                << cases[i].name;
            expected += piece;
        }
        EXPECT_EQ(expected.size(), request->DataLength()) << cases[i].name;
        EXPECT_EQ(cases[i].capacity, request->DataCapacity()) << cases[i].name;
        // Strictly greater, because RecordCompletion writes a zero at the index equal to the
        // length.
        EXPECT_GT(request->DataCapacity(), request->DataLength()) << cases[i].name;
        EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(request->Data()), request->DataLength()))
            << cases[i].name;
        request->Release();
    }
}

TEST(UrlRequest, ItIsDestroyedAtTheLastRelease)
{
    qxtest::TraceLog log;
    qxtest::SuppliedTrust supplied;  // Wine's split token would refuse the library beside the test program
    ASSERT_TRUE(LoadTraceLibrary());
    CUrlRequest* request = new CUrlRequest("http://h/a?TK=token", TRUE, NULL);
    TraceLine destroyed;
    destroyed.Append("trace|RA|Information|1|Destroy CUrlRequest object ").AppendPointer(request);
    request->AddRef();
    request->Release();
    EXPECT_EQ(std::string::npos, log.Text().find(destroyed.Text()));
    EXPECT_STREQ("http://h/a?TK=token", request->Url());
    request->Release();
    UnloadTraceLibrary();
    EXPECT_NE(std::string::npos, log.Text().find(destroyed.Text())) << log.Text();
}

}  // namespace
