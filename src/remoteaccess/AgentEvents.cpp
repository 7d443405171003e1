/*
 * Looks an event kind up in a fixed table and returns the name for the running platform family, so
 * code that opens an event needs no platform check of its own.
 */
#include "remoteaccess/AgentEvents.h"
#include "shell/Platform.h"

namespace {

// Columns: kind, name on the 9x family, name on the NT family.
struct AgentEventNames {
    int kind;
    const wchar_t* plainName;
    // The prefix selects the system-wide namespace, so the name also matches from another session.
    const wchar_t* globalName;
};

const AgentEventNames kAgentEvents[] = {
    {AgentExit, L"zenqoraagtexitevent", L"Global\\zenqoraagtexitevent"},
    {AgentExitX, L"&$#zenqoraagtxexitevent$#*", L"Global\\&$#zenqoraagtxexitevent$#*"},
    {InMeeting, L"$#ZenqoRQInMeeting#$", L"Global\\$#ZenqoRQInMeeting#$"},
};

} // namespace

const wchar_t* GetAgentEventName(int kind)
{
    for (unsigned i = 0; i < sizeof(kAgentEvents) / sizeof(kAgentEvents[0]); ++i) {
        if (kAgentEvents[i].kind == kind)
            return IsWin9xFamily() ? kAgentEvents[i].plainName : kAgentEvents[i].globalName;
    }
    return NULL;
}
