// The one reading of a registry value as text: what fits, what is too long
// (missing or cut, as the caller asks), which types count, and values
// without their terminator, against real values in the prefix's registry.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "registry/RegWalk.h"
#include "util/Owners.h"
#include <string>

namespace {

const wchar_t kKey[] = L"Software\\QxRegText";
const int kCapacity = 6;   // five characters and the terminator

struct TextCase {
    const char* name;
    DWORD type;
    const wchar_t* data;        // written without a terminator when terminated is false
    bool terminated;
    RegTextTypes types;
    RegTextTooLong tooLong;
    RegTextResult result;
    const wchar_t* text;        // what the buffer holds afterwards
};

const TextCase kCases[] = {
    {"Short", REG_SZ, L"abc", true, RegStringTypes, TooLongIsMissing, RegTextFitted, L"abc"},
    {"ShortUnterminated", REG_SZ, L"abc", false, RegStringTypes, TooLongIsMissing, RegTextFitted, L"abc"},
    // Five characters fill the buffer with its terminator, whether the value has its own or not.
    {"FillsTheBuffer", REG_SZ, L"abcde", true, RegStringTypes, TooLongIsMissing, RegTextFitted, L"abcde"},
    {"FillsTheBufferUnterminated", REG_SZ, L"abcde", false, RegStringTypes, TooLongIsMissing, RegTextFitted,
     L"abcde"},
    {"OneTooLong", REG_SZ, L"abcdef", true, RegStringTypes, TooLongIsMissing, RegTextMissing, L""},
    {"OneTooLongUnterminated", REG_SZ, L"abcdef", false, RegStringTypes, TooLongIsMissing, RegTextMissing, L""},
    {"OneTooLongCut", REG_SZ, L"abcdef", false, RegStringTypes, TooLongIsCut, RegTextCut, L"abcde"},
    {"MuchTooLongCut", REG_EXPAND_SZ, L"abcdefghijklmnop", true, RegStringTypes, TooLongIsCut, RegTextCut,
     L"abcde"},
    {"Expandable", REG_EXPAND_SZ, L"%a%", true, RegStringTypes, TooLongIsMissing, RegTextFitted, L"%a%"},
    {"OtherTypeAsString", REG_BINARY, L"abc", true, RegStringTypes, TooLongIsMissing, RegTextMissing, L""},
    {"OtherTypeAsAny", REG_BINARY, L"abc", true, RegAnyType, TooLongIsMissing, RegTextFitted, L"abc"},
    {"Empty", REG_SZ, L"", true, RegStringTypes, TooLongIsMissing, RegTextFitted, L""},
};

class RegText : public ::testing::TestWithParam<TextCase> {
protected:
    void TearDown() override { qxtest::DeleteRegTreeIn(HKEY_CURRENT_USER, kKey); }
};

TEST_P(RegText, SaysWhetherTheValueFittedWasCutOrIsMissing)
{
    const TextCase& c = GetParam();
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                                             key.Receive(), NULL));
    DWORD bytes = static_cast<DWORD>((wcslen(c.data) + (c.terminated ? 1 : 0)) * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Get(), L"v", 0, c.type, reinterpret_cast<const BYTE*>(c.data), bytes));
    wchar_t text[kCapacity + 1];
    // The character past the buffer must stay as it is.
    text[kCapacity] = L'#';
    LONG status = ERROR_SUCCESS;
    EXPECT_EQ(c.result, ReadRegText(key.Get(), L"v", text, kCapacity, c.types, c.tooLong, &status));
    EXPECT_EQ(std::wstring(c.text), std::wstring(text));
    EXPECT_EQ(L'#', text[kCapacity]);
    EXPECT_EQ(c.result == RegTextFitted, status == ERROR_SUCCESS) << status;
}

INSTANTIATE_TEST_SUITE_P(Values, RegText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The narrow form follows the same rule, and REG_SZ alone can be asked for.
TEST(RegTextNarrow, FollowsTheSameRule)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                                             key.Receive(), NULL));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), "full", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcde"), 6));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), "long", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 6));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key.Get(), "expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%a%"), 4));
    char text[kCapacity];
    EXPECT_EQ(RegTextFitted, ReadRegTextA(key.Get(), "full", text, kCapacity, RegPlainStringType, TooLongIsMissing));
    EXPECT_STREQ("abcde", text);
    EXPECT_EQ(RegTextMissing, ReadRegTextA(key.Get(), "long", text, kCapacity, RegAnyType, TooLongIsMissing));
    EXPECT_EQ(RegTextCut, ReadRegTextA(key.Get(), "long", text, kCapacity, RegAnyType, TooLongIsCut));
    EXPECT_STREQ("abcde", text);
    EXPECT_EQ(RegTextMissing, ReadRegTextA(key.Get(), "expand", text, kCapacity, RegPlainStringType, TooLongIsMissing));
    EXPECT_EQ(RegTextFitted, ReadRegTextA(key.Get(), "expand", text, kCapacity, RegStringTypes, TooLongIsMissing));
    key.Close();
    qxtest::DeleteRegTreeIn(HKEY_CURRENT_USER, kKey);
}

TEST(RegTextAbsent, IsMissingWithTheRegistrysCode)
{
    wchar_t text[kCapacity] = L"old";
    LONG status = ERROR_SUCCESS;
    EXPECT_EQ(RegTextMissing, ReadRegText(HKEY_CURRENT_USER, L"QxRegTextNoSuchValue", text, kCapacity,
                                          RegAnyType, TooLongIsCut, &status));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
    EXPECT_EQ(L'\0', text[0]);
}

} // namespace
