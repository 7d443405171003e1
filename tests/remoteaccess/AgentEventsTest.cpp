// The agent's event names on both platform families. The 9x names come from
// a probe program started under a Windows 98 version report.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "remoteaccess/AgentEvents.h"
#include <string>

using namespace qxtest;

namespace {

// Runs one table of event kinds through GetAgentEventName on both platform families. The first
// test calls it in this process and expects the "Global\" names. The second starts a probe program
// under a Windows 98 version report, reads the "kind=name" lines it prints and expects the bare
// names. Both walk the same table, so a new row also needs a matching line from the probe.
struct EventCase {
    const char* name;
    int kind;
    const wchar_t* ntName;      // NULL: no name
    const wchar_t* plainName;
};

// NULL in both name columns means the kind has no name. Kinds 0 and 4 hold the function to that
// for numbers that are not events.
const EventCase kEventCases[] = {
    {"KindZero", 0, NULL, NULL},
    {"AgentExit", AgentExit, L"Global\\zenqoraagtexitevent", L"zenqoraagtexitevent"},
    {"AgentExitX", AgentExitX, L"Global\\&$#zenqoraagtxexitevent$#*", L"&$#zenqoraagtxexitevent$#*"},
    {"InMeeting", InMeeting, L"Global\\$#ZenqoRQInMeeting#$", L"$#ZenqoRQInMeeting#$"},
    {"KindFour", 4, NULL, NULL},
};

class AgentEventNames : public ::testing::TestWithParam<EventCase> {};

TEST_P(AgentEventNames, CarryTheGlobalPrefixOnTheNtFamily)
{
    const EventCase& c = GetParam();
    const wchar_t* name = GetAgentEventName(c.kind);
    if (!c.ntName)
        EXPECT_TRUE(name == NULL);
    else
        EXPECT_STREQ(c.ntName, name);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AgentEventNames, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// Widens byte by byte without a code page, which is enough for the plain ASCII names compared
// here.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

TEST(AgentEventNames9x, ArePlainOnWindows98)
{
    ProcessResult result = RunHelperAsVersion(L"raprobe.exe", L"raprobe98.exe", L"win98", L"events");
    ASSERT_TRUE(result.finished);
    // A probe that failed stops the test here, rather than showing up below as a missing line for
    // every kind.
    ASSERT_EQ(0u, result.exitCode);

    std::vector<std::wstring> lines = Split(Widen(result.output), L'\n');
    for (size_t i = 0; i < sizeof(kEventCases) / sizeof(kEventCases[0]); ++i) {
        const EventCase& c = kEventCases[i];
        // A kind without a name is expected with nothing after the sign: kind 4 gives "4=".
        std::wstring expected = std::to_wstring(c.kind) + L"=" + (c.plainName ? c.plainName : L"");
        bool found = false;
        for (size_t l = 0; l < lines.size(); ++l) {
            std::wstring line = lines[l];
            // Splitting at the line feed leaves the carriage return of a CRLF line end, which
            // would spoil the exact comparison.
            if (!line.empty() && line[line.size() - 1] == L'\r')
                line.erase(line.size() - 1);
            if (line == expected)
                found = true;
        }
        EXPECT_TRUE(found) << c.name << ": no line \"" << std::string(expected.begin(), expected.end()) << "\" in\n"
                           << result.output;
    }
}

} // namespace
