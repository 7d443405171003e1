// The remote-access configuration store, set up for real in the 32-bit view
// of HKEY_LOCAL_MACHINE, with a sibling in the 64-bit view that must not be read.
#include <gtest/gtest.h>
#include <string>
#include "RigScrambledText.h"
#include "TestSupport.h"
#include "remoteaccess/RaConfigStore.h"

using namespace qxtest;

namespace {

// Exercises the readers, the writer and the subkey deletion of the remote-access store against the
// real registry. The RaStore fixture empties both registry views and creates "General" in the
// 32-bit one; the tests then plant values there and compare what the functions return and what
// they leave in the caller's buffers. The number and proxy tests are driven by tables, the others
// are written out step by step. Because the tests share one fixed key in HKEY_LOCAL_MACHINE, they
// need the right to write there and must not run at the same time as each other.
const wchar_t kStore[] = L"SOFTWARE\\Zenqo\\Config\\RA";
const wchar_t kGeneral[] = L"SOFTWARE\\Zenqo\\Config\\RA\\General";
const REGSAM k32 = KEY_WOW64_32KEY;
const REGSAM k64 = KEY_WOW64_64KEY;

// Widens char by char, which is right for ASCII only. The proxy texts and the hex digits of
// scrambled passwords used here keep to that.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Stores bytes exactly as given (no terminator added unless it is in them).
void SetRawValue(const std::wstring& name, DWORD type, const void* data, DWORD bytes)
{
    // ASSERT_EQ requires a function returning void, and on failure it leaves only this helper, not
    // the calling test.
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGeneral, 0, NULL, 0, KEY_SET_VALUE | k32, NULL,
                                             &key, NULL));
    // The registry keeps exactly the byte count given, so a count without the terminator yields a
    // REG_SZ that ends in mid-text.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes));
    RegCloseKey(key);
}

class RaStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the test as well as after it, since a run that was broken off may have
        // left values behind.
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kStore, k32);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kStore, k64);
        ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kGeneral, k32));
    }
    void TearDown() override
    {
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kStore, k32);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kStore, k64);
    }
};

// What "%d" makes of a number beyond its range is the runtime's affair.
const int kUnchecked = 0x7FFFFFF0;

struct NumberCase {
    const char* name;
    const wchar_t* stored;   // NULL: absent
    // REG_SZ stores the text above; with REG_DWORD the text only has to be non-NULL, and the
    // number 77 is stored in its place.
    DWORD type;
    DWORD unsignedValue;
    int signedValue;
};

// RaStore already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReadRaNumber : public RaStore, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ReadRaNumber, ParsesTheDecimalTextOrGivesTheDefault)
{
    const NumberCase& c = GetParam();
    if (c.stored && c.type == REG_SZ)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"HID", c.stored, k32));
    else if (c.stored)
        ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kGeneral, L"HID", 77, k32));
    // The same value in the 64-bit view is another key and never read.
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"HID", L"555", k64));
    // The defaults 9 and -9 differ from each other and from every stored number, so a fallback
    // cannot pass for a parsed value.
    EXPECT_EQ(c.unsignedValue, ReadRaUnsigned("HID", 9));
    if (c.signedValue != kUnchecked)
        EXPECT_EQ(c.signedValue, ReadRaInt("HID", -9));
}

// Parsing stops at the first character that is no digit: "12abc" gives 12, while "abc" has no
// digits and gives the default. "-1" read as unsigned is 0xFFFFFFFF. The DWORD row stores 77 and
// still expects 9 and -9.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadRaNumber,
    ::testing::Values(NumberCase{"Decimal", L"42", REG_SZ, 42, 42},
                      NumberCase{"Absent", NULL, REG_SZ, 9, -9},
                      NumberCase{"Empty", L"", REG_SZ, 9, -9},
                      NumberCase{"NotANumber", L"abc", REG_SZ, 9, -9},
                      NumberCase{"DigitsThenLetters", L"12abc", REG_SZ, 12, 12},
                      NumberCase{"LeadingSpace", L" 7", REG_SZ, 7, 7},
                      NumberCase{"MinusWrapsUnsigned", L"-1", REG_SZ, 0xFFFFFFFFu, -1},
                      NumberCase{"AboveTheSignedRange", L"3000000000", REG_SZ, 3000000000u, kUnchecked},
                      NumberCase{"StoredAsDwordCountsAsAbsent", L"", REG_DWORD, 9, -9}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST_F(RaStore, ReadRaStringFallsBackToTheDefaultWhenTheValueDoesNotFit)
{
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"WID", L"0123456789", k32));
    // One byte more than the size passed below, because the size leaves out the terminator: seven
    // characters fill buffer[0] to buffer[6] and the zero goes to buffer[7].
    char buffer[8];
    // Seven bytes offered: ten characters and the terminator do not fit.
    EXPECT_EQ(12, ReadRaString("WID", "default text", 7, buffer));
    // The default is cut to the seven characters offered, yet the result above is 12, the full
    // length of "default text". A result larger than the size therefore tells that the text was
    // cut.
    EXPECT_STREQ("default", buffer);

    char fits[16];
    EXPECT_EQ(10, ReadRaString("WID", "x", 15, fits));
    EXPECT_STREQ("0123456789", fits);
    // A missing value with a NULL default gives length 0 and an empty text, and overwrites the
    // digits left from the call before.
    EXPECT_EQ(0, ReadRaString("Missing", NULL, 15, fits));
    EXPECT_STREQ("", fits);
}

// A REG_SZ stored without its terminator is read terminated, never with what lay in the buffer behind it.
TEST_F(RaStore, UnterminatedTextsAreTerminated)
{
    // Eight bytes are four UTF-16 units, so only "ABCD" is stored and no terminator follows it.
    SetRawValue(L"HNA", REG_SZ, L"ABCDEF", 8);
    char buffer[64];
    // The filler makes a missing terminator visible: the text would run on into the X's.
    memset(buffer, 'X', sizeof(buffer));
    EXPECT_EQ(4, ReadRaString("HNA", "", 63, buffer));
    EXPECT_STREQ("ABCD", buffer);

    std::wstring user(kRaCredentialBytes, L'u');
    SetRawValue(L"ProxyUserName", REG_SZ, user.c_str(), static_cast<DWORD>(user.size() * sizeof(wchar_t)));
    char name[kRaCredentialBytes + 8];
    char password[kRaCredentialBytes + 8];
    memset(name, 'X', sizeof(name));
    // 256 characters without a terminator do not fit a 256-byte buffer: no user, never a cut or open-ended one.
    EXPECT_EQ(0, ReadRaProxyCredentials(name, password));
    EXPECT_STREQ("", name);

    // One character fewer leaves room for the terminator, so 255 characters are the longest user
    // name that is accepted.
    std::wstring longest(kRaCredentialBytes - 1, L'v');
    SetRawValue(L"ProxyUserName", REG_SZ, longest.c_str(), static_cast<DWORD>(longest.size() * sizeof(wchar_t)));
    EXPECT_EQ(1, ReadRaProxyCredentials(name, password));
    EXPECT_EQ(std::string(kRaCredentialBytes - 1, 'v'), name);
}

struct ProxyCase {
    const char* name;
    // Tells whether "RAProxyEnable" is stored at all; enableValue counts only when this is true,
    // which keeps an absent switch apart from a stored 0.
    bool enable;
    DWORD enableValue;
    const wchar_t* server;
    const wchar_t* bypass;
    int result;
};

class ReadRaProxy : public RaStore, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ReadRaProxy, IsConfiguredOnlyWhenEnabledWithAServer)
{
    const ProxyCase& c = GetParam();
    if (c.enable)
        ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kGeneral, L"RAProxyEnable", c.enableValue, k32));
    if (c.server)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"RAProxyServer", c.server, k32));
    if (c.bypass)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"RAProxyBypass", c.bypass, k32));
    char server[kRaProxyServerBytes];
    char bypass[kRaProxyBypassBytes];
    EXPECT_EQ(c.result, ReadRaProxySettings(server, bypass));
    // The buffers are compared only on success; what they hold after a result of 0 is not laid
    // down here.
    if (c.result) {
        EXPECT_EQ(std::wstring(c.server), Wide(server));
        EXPECT_EQ(std::wstring(c.bypass ? c.bypass : L""), Wide(bypass));
    }
}

// 408 characters. The table keeps only the pointer from c_str(), so the string stands at namespace
// scope to outlive the tests.
const std::wstring kLongBypass = L"<local>;" + std::wstring(400, 'b');

// Any stored number but 0 is expected to enable the proxy, as the row with 5 shows. A missing
// bypass list does not prevent it and reads as empty text, whereas a missing server does.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadRaProxy,
    ::testing::Values(ProxyCase{"NotEnabled", false, 0, L"127.0.0.9:3128", NULL, 0},
                      ProxyCase{"EnabledZero", true, 0, L"127.0.0.9:3128", NULL, 0},
                      ProxyCase{"EnabledWithoutServer", true, 1, NULL, L"<local>", 0},
                      ProxyCase{"EnabledWithServer", true, 1, L"127.0.0.9:3128", NULL, 1},
                      ProxyCase{"BypassLongerThanTheServerReadInFull", true, 5, L"p:1", kLongBypass.c_str(), 1}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

TEST_F(RaStore, CredentialsComeBackWithTheirPasswordsUnscrambled)
{
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"ProxyUserName", L"proxy user", k32));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"ProxyPassword",
                             Wide(rig::ScrambleForTest("pr0xy-pass", 200, 2)), k32));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"ServerAuthUserName", L"web", k32));
    char user[kRaCredentialBytes];
    char password[kRaCredentialBytes];
    EXPECT_EQ(1, ReadRaProxyCredentials(user, password));
    EXPECT_STREQ("proxy user", user);
    EXPECT_STREQ("pr0xy-pass", password);
    // A user without a password value: the password is empty.
    EXPECT_EQ(1, ReadRaServerCredentials(user, password));
    EXPECT_STREQ("web", user);
    // The buffer still held "pr0xy-pass" from the proxy call, so this shows that an absent
    // password clears it.
    EXPECT_STREQ("", password);

    ASSERT_TRUE(DeleteRegValue(HKEY_LOCAL_MACHINE, kGeneral, L"ServerAuthUserName", k32));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"ServerAuthPassword",
                             Wide(rig::ScrambleForTest("orphan", 1, 0)), k32));
    // A password without its user name does not count as credentials: the result is 0 and the
    // stored "orphan" is not handed out.
    EXPECT_EQ(0, ReadRaServerCredentials(user, password));
    EXPECT_STREQ("", password);
}

TEST_F(RaStore, WritesAndDeletesOnlyInItsOwnView)
{
    // Removes even "General", so the write below has to create the missing keys itself.
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kStore, k32);
    EXPECT_EQ(1, WriteRaString("SURL", "zenqo.example.com"));
    EXPECT_EQ(L"zenqo.example.com", GetRegString(HKEY_LOCAL_MACHINE, kGeneral, L"SURL", k32));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kGeneral, k64));
    // A NULL text or a NULL name is refused with 0.
    EXPECT_EQ(0, WriteRaString("SURL", NULL));
    EXPECT_EQ(0, WriteRaString(NULL, "x"));

    // A subkey with subkeys of its own stays; a leaf goes.
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\Applications\\Viewer", k32));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\test", k32));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\test", k64));
    // The result 1 does not mean that the key is gone: "Applications" is kept because of its
    // subkey "Viewer" and still gives 1.
    EXPECT_EQ(1, DeleteRaSubkey("Applications"));
    EXPECT_EQ(1, DeleteRaSubkey("test"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\Applications", k32));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\test", k32));
    // The key of the same name in the 64-bit view must survive the deletion.
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\test", k64));
}

} // namespace
