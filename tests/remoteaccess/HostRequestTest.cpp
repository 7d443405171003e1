// The unregistration request's pieces: the encoding of names, the site
// address the service expects, and both forms of the URL part by part.
#include <gtest/gtest.h>
#include <string>
#include "RigAgentSettings.h"
#include "RigScrambledText.h"
#include "remoteaccess/HostRequest.h"

namespace {

// Tests the unregistration request from its pieces up to the whole URL. Two tables cover the
// encoding of names and the preparation of the site address; the last tests build complete URLs
// from one shared set of parts, changing just the fields they are about. Scrambled passwords are
// unscrambled again and compared as plain text, so these tests do not depend on their scrambled
// form.
struct EncodeCase {
    const char* name;
    std::string text;
    int capacity;
    BOOL fitted;
    std::string encoded;
};

class EncodeUrlComponentCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeUrlComponentCases, KeepsLettersAndDigitsAndEscapesTheRest)
{
    const EncodeCase& c = GetParam();
    // The four extra bytes are a guard: the X just past the capacity must survive, which shows the
    // encoder did not write beyond the size it was given.
    std::string output(c.capacity + 4, 'X');
    EXPECT_EQ(c.fitted, EncodeUrlComponent(c.text.c_str(), &output[0], c.capacity));
    EXPECT_EQ(c.encoded, std::string(output.c_str()));
    EXPECT_EQ('X', output[c.capacity]);
}

// The capacity counts the terminator. "ab&" becomes "ab%26", five characters, so 6 is an exact
// fit; with 5 the escape is left out whole and the result is FALSE with "ab", not a broken "ab%2".
// The byte e9 must give "%e9", so a sign-extended char would fail here. The 62 slashes become 186
// characters, so kEncodedSiteIdChars has to be at least 187.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeUrlComponentCases,
    ::testing::Values(
        EncodeCase{"LettersAndDigits", "AZaz09", 64, TRUE, "AZaz09"},
        EncodeCase{"SpaceAndPunctuation", "Site #1 & Co.", 64, TRUE, "Site+%231+%26+Co%2e"},
        EncodeCase{"ControlAndHighBytes", "\x01\x0f\x7f\xe9-_", 64, TRUE, "%01%0f%7f%e9%2d%5f"},
        EncodeCase{"StopsBeforeAnEscapeThatDoesNotFit", "ab&", 5, FALSE, "ab"},
        EncodeCase{"ExactFit", "ab&", 6, TRUE, "ab%26"},
        // The longest site id, 62 bytes that all need escaping, fits the id's capacity whole.
        EncodeCase{"LongestSiteIdFits", std::string(62, '/'), kEncodedSiteIdChars, TRUE,
                   [] { std::string s; for (int i = 0; i < 62; ++i) s += "%2f"; return s; }()}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

struct SiteCase {
    const char* name;
    const char* stored;
    const char* prepared;
};

class PrepareSiteAddressCases : public ::testing::TestWithParam<SiteCase> {};

TEST_P(PrepareSiteAddressCases, GivesTheServiceItsAddress)
{
    char address[kSiteAddressChars];
    ASSERT_TRUE(PrepareSiteAddress(GetParam().stored, address, kSiteAddressChars));
    EXPECT_STREQ(GetParam().prepared, address);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrepareSiteAddressCases,
    ::testing::Values(SiteCase{"FirstLabelAppended", "acme.example.com", "acme.example.com/acme"},
                      SiteCase{"ZenqoPathGoes", "acme.example.com/zenqo", "acme.example.com/acme"},
                      SiteCase{"ZenqoPathInAnyCase", "acme.example.com/ZenQO", "acme.example.com/acme"},
                      SiteCase{"OtherPathStays", "acme.example.com/zenqo2", "acme.example.com/zenqo2"},
                      SiteCase{"DeeperPathStays", "acme.example.com/a/zenqo", "acme.example.com/a/zenqo"},
                      SiteCase{"NoDot", "localhost", "localhost"},
                      SiteCase{"NoDotZenqoPath", "localhost/zenqo", "localhost"},
                      SiteCase{"LoopbackAddress", "127.0.0.7", "127.0.0.7/127"},
                      SiteCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

// The first dot's position decides. At 128 the address passes through unchanged and still
// succeeds. With 120 the result is 122 + 1 + 120 = 243 characters and fits. With 127 it would be
// 129 + 1 + 127 = 257 characters plus the terminator, which is too long, so the call fails.
// Changing kSiteAddressChars can shift these outcomes.
TEST(PrepareSiteAddress, ALabelFromPosition128OnIsNotAppended)
{
    std::string longLabel = std::string(128, 'a') + ".example";
    char address[kSiteAddressChars];
    ASSERT_TRUE(PrepareSiteAddress(longLabel.c_str(), address, kSiteAddressChars));
    EXPECT_EQ(longLabel, address);
    std::string shorter = std::string(120, 'a') + ".e";
    ASSERT_TRUE(PrepareSiteAddress(shorter.c_str(), address, kSiteAddressChars));
    EXPECT_EQ(shorter + "/" + std::string(120, 'a'), address);
    // With a 127-character label the suffix does not fit: the address is not used cut.
    std::string full = std::string(127, 'b') + ".e";
    EXPECT_FALSE(PrepareSiteAddress(full.c_str(), address, kSiteAddressChars));
}

// A text that cannot be unscrambled is recorded as a failure, but the calling test goes on.
std::string Unscrambled(const std::string& text)
{
    std::string plain;
    EXPECT_TRUE(rig::UnscrambleForTest(text, &plain)) << text;
    return plain;
}

// Both ids are 3000000000, above the signed 32-bit maximum, so the URL shows whether a number was
// written signed or unsigned.
HostRequestParts Parts()
{
    HostRequestParts parts;
    parts.siteAddress = "acme.example.com/acme";
    parts.siteId = "Acme Site #1";
    parts.sitePassword = "site pw";
    parts.hostName = "Front desk (2nd floor)";
    parts.hostPassword = "hostpw15chars!!";
    parts.hostNumber = 3000000000u;
    parts.token = "tok-123";
    parts.reportedHostId = 3000000000u;
    parts.smtForm = FALSE;
    return parts;
}

TEST(BuildUnregisterUrl, FirstFormCarriesTheSiteAndTheHost)
{
    char url[kHostUrlChars];
    ASSERT_TRUE(BuildUnregisterUrl(Parts(), url, kHostUrlChars));
    std::string text(url);
    ASSERT_EQ(0u, text.find("http://acme.example.com/acme/r.php?AT=UR&WID=")) << text;
    // The query values come back still escaped, so the names are compared in their encoded form.
    // The order of the parts is checked too. RAHID is written signed: 3000000000 - 4294967296 =
    // -1294967296.
    auto parts = rig::QueryParts(text);
    ASSERT_EQ(6u, parts.size()) << text;
    EXPECT_EQ(std::make_pair(std::string("AT"), std::string("UR")), parts[0]);
    EXPECT_EQ("WID", parts[1].first);
    EXPECT_EQ("Acme+Site+%231", parts[1].second);
    EXPECT_EQ("WPW", parts[2].first);
    EXPECT_EQ("site pw", Unscrambled(parts[2].second));
    EXPECT_EQ("RAHN", parts[3].first);
    EXPECT_EQ("Front+desk+%282nd+floor%29", parts[3].second);
    EXPECT_EQ("RAHP", parts[4].first);
    EXPECT_EQ("hostpw15chars!!", Unscrambled(parts[4].second));
    EXPECT_EQ(std::make_pair(std::string("RAHID"), std::string("-1294967296")), parts[5]);
}

// The two passwords differ when empty: RAHP has no value at all, while WPW still carries a text
// that unscrambles to nothing.
TEST(BuildUnregisterUrl, AnEmptyHostPasswordSendsNothingButAnEmptySitePasswordItsHeader)
{
    HostRequestParts parts = Parts();
    parts.sitePassword = "";
    parts.hostPassword = "";
    parts.reportedHostId = 7;
    char url[kHostUrlChars];
    ASSERT_TRUE(BuildUnregisterUrl(parts, url, kHostUrlChars));
    std::string text(url);
    EXPECT_NE(std::string::npos, text.find("&RAHP=&RAHID=7")) << text;
    auto query = rig::QueryParts(text);
    ASSERT_EQ("WPW", query[2].first);
    EXPECT_FALSE(query[2].second.empty());
    EXPECT_EQ("", Unscrambled(query[2].second));
}

// The same number appears in both ways in one URL: RAID unsigned, RAHID signed. The empty site id
// does not matter, since this form does not carry it.
TEST(BuildUnregisterUrl, SecondFormCarriesTheHostNumberAndTheTokenAsTheyAre)
{
    HostRequestParts parts = Parts();
    parts.smtForm = TRUE;
    parts.siteId = "";
    char url[kHostUrlChars];
    ASSERT_TRUE(BuildUnregisterUrl(parts, url, kHostUrlChars));
    EXPECT_STREQ("http://acme.example.com/acme/sc30/smt.php?AT=UR&RAID=3000000000&TK=tok-123&RAHID=-1294967296", url);
}

// The space in the token ends the URL there, so RAHID is lost as well, and the call still reports
// success.
TEST(BuildUnregisterUrl, EndsAtWhiteSpaceAndIsNeverSentCut)
{
    HostRequestParts parts = Parts();
    parts.smtForm = TRUE;
    parts.token = "abc def";
    char url[kHostUrlChars];
    ASSERT_TRUE(BuildUnregisterUrl(parts, url, kHostUrlChars));
    EXPECT_STREQ("http://acme.example.com/acme/sc30/smt.php?AT=UR&RAID=3000000000&TK=abc", url);

    // A token as long as the whole buffer cannot fit. The buffer still holds the previous URL, so
    // the empty result shows that a failed call clears it.
    std::string token(kHostUrlChars, 't');
    parts.token = token.c_str();
    EXPECT_FALSE(BuildUnregisterUrl(parts, url, kHostUrlChars));
    EXPECT_STREQ("", url);
}

// A scrambled password is the password to anyone who holds the key table: the
// builder's scratch copy is wiped once it is in the URL, also when it did not fit.
TEST(CUrlBuilder, LeavesNoCopyOfAScrambledPart)
{
    char scrambled[kScrambledBufferChars];
    ScrambleText("site pw", scrambled);
    for (int capacity : {kHostUrlChars, 8}) {
        std::string url(capacity, 'X');
        CUrlBuilder builder(&url[0], capacity);
        builder.Append("&WPW=");
        builder.AppendScrambled("site pw");
        EXPECT_EQ(capacity == kHostUrlChars, builder.Fitted() != FALSE);
        if (builder.Fitted())
            EXPECT_EQ(std::string("&WPW=") + scrambled, url.c_str());
        EXPECT_EQ(std::string(kScrambledBufferChars, '\0'), std::string(builder.Scratch(), kScrambledBufferChars))
            << capacity;
    }
}

} // namespace
