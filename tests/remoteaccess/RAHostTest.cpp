// The completion handler of the host record: only the awaited request ends
// the wait, whatever its outcome, and a body is terminated in place.
#include <gtest/gtest.h>
#include "remoteaccess/RAHost.h"

namespace {

// Requests are identities here, compared and never dereferenced.
CUrlRequest* Identity(UINT_PTR value)
{
    return reinterpret_cast<CUrlRequest*>(value);
}

TEST(OnHostResponse, EndsTheWaitOnlyForTheAwaitedRequest)
{
    BYTE body[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    {
        CRAHost host;
        ASSERT_EQ(&host, g_pRAHost);
        host.pendingRequest = Identity(0x1000);
        host.pendingOperation = HostOpUnregister;

        OnHostResponse(Identity(0x2000), 3, body);
        EXPECT_EQ(0, host.done);
        EXPECT_EQ(Identity(0x1000), host.pendingRequest);
        // The body is terminated behind its length all the same.
        EXPECT_EQ(0, body[3]);

        // A failure ends the wait too; its error is kept.
        OnHostResponse(Identity(0x1000), 12029, NULL);
        EXPECT_EQ(1, host.done);
        EXPECT_EQ(12029u, host.answerResult);
        EXPECT_TRUE(host.pendingRequest == NULL);
        EXPECT_EQ(HostOpNone, host.pendingOperation);

        // Once answered, a late duplicate changes nothing.
        host.done = 0;
        OnHostResponse(Identity(0x1000), 0, NULL);
        EXPECT_EQ(0, host.done);
    }
    // Without a host record the handler only terminates the body.
    EXPECT_TRUE(g_pRAHost == NULL);
    OnHostResponse(Identity(0x1000), 5, body);
    EXPECT_EQ(0, body[5]);
}

TEST(OnHostResponse, AnEmptyOrFilledBodyIsAnAnswer)
{
    CRAHost host;
    BYTE body[4] = {'O', 'K', 'x', 'x'};
    host.pendingRequest = Identity(0x3000);
    host.pendingOperation = HostOpUnregister;
    OnHostResponse(Identity(0x3000), 2, body);
    EXPECT_EQ(1, host.done);
    EXPECT_EQ(0u, host.answerResult);
    EXPECT_STREQ("OK", reinterpret_cast<char*>(body));

    host.done = 0;
    host.answerResult = 7;
    host.pendingRequest = Identity(0x4000);
    host.pendingOperation = HostOpUnregister;
    OnHostResponse(Identity(0x4000), 0, NULL);
    EXPECT_EQ(1, host.done);
    EXPECT_EQ(0u, host.answerResult);
}

} // namespace
