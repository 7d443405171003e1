#pragma once
// Names of the remote-access agent's named events. The agent creates them; the
// uninstaller only opens existing ones.
#include <windows.h>

enum AgentEventKind {
    AgentExit = 1,
    AgentExitX = 2,
    InMeeting = 3,
};

// The event's name for this platform family ("Global\" prefix on the NT
// family), or NULL for an unknown kind. Static text; the caller does not free it.
const wchar_t* GetAgentEventName(int kind);
