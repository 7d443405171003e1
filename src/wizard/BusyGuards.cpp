/*
 * Looks for running suite programs by their top-level windows and by a named event, and turns the
 * first match in a fixed order into a message mode. It keeps no state, so each answer holds only
 * for the moment of the call.
 */
#include "wizard/BusyGuards.h"
#include "remoteaccess/AgentEvents.h"
#include "shell/ProgramState.h"
#include "util/BoundedText.h"
#include "wizard/Dialogs.h"
#include "wizard/resource.h"

namespace {

const wchar_t kMeetingWindowTitle[] = L"09334AB1-AE2F-11d5-B672-00500411925B";
const wchar_t kMeetingWindowClass[] = L"AFX_MAINFRM_H__5E858598_A0CC_42A3_92FA_A1BD4C68405B__INCLUDED_";
const wchar_t kRecorderWindowClass[] = L"ZenqoOnDemandAuthorClass";
const wchar_t kPlayerWindowClass[] = L"ZenqoOnDemandPlayerClass";
const wchar_t kEditorWindowClass[] = L"ZenqoOnDemandEditorClass";

const int kTitleChars = 260;

} // namespace

int FindMeetingApplicationBusyMode()
{
    // Either sign is enough: each lookup leaves the other criterion NULL, which matches anything.
    if (FindWindowW(NULL, kMeetingWindowTitle) || FindWindowW(kMeetingWindowClass, NULL))
        return kMessageBusyMeeting;
    // All three are looked up; the first in this order decides.
    HWND recorder = FindWindowW(kRecorderWindowClass, NULL);
    HWND player = FindWindowW(kPlayerWindowClass, NULL);
    HWND editor = FindWindowW(kEditorWindowClass, NULL);
    if (recorder)
        return kMessageBusyRecorder;
    if (player)
        return kMessageBusyPlayer;
    if (editor)
        return kMessageBusyEditor;
    return kNotBusy;
}

int FindRemoteAccessBusyMode()
{
    // The event's existence is the sign of a session; whether it is signalled is not tested.
    HANDLE inMeeting = NULL;
    const wchar_t* eventName = GetAgentEventName(InMeeting);
    if (eventName)
        inMeeting = OpenEventW(EVENT_ALL_ACCESS, TRUE, eventName);

    wchar_t roamlinkTitle[kTitleChars] = L"";
    LoadStringW(g_hInstance, IDS_ROAMLINK_SETUP_TITLE, roamlinkTitle, kTitleChars);
    wchar_t format[kTitleChars] = L"";
    wchar_t remoteAccessTitle[kTitleChars] = L"";
    if (LoadStringW(g_hInstance, IDS_SETUP_TITLE_FORMAT, format, kTitleChars) > 0)
        FormatOneArgument(remoteAccessTitle, kTitleChars, format, L"Remote Access");

    // A title that could not be loaded stays empty and is not searched for, since it could match
    // some untitled window.
    HWND roamlinkSetup = roamlinkTitle[0] ? FindWindowW(NULL, roamlinkTitle) : NULL;
    HWND remoteAccessSetup = remoteAccessTitle[0] ? FindWindowW(NULL, remoteAccessTitle) : NULL;

    if (inMeeting) {
        // An open handle would keep the event object in existence after the agent closed its own,
        // and later calls would still report a session.
        CloseHandle(inMeeting);
        return kMessageBusyRemoteSession;
    }
    if (roamlinkSetup)
        return kMessageBusyRoamlinkSetup;
    if (remoteAccessSetup)
        return kMessageBusyRemoteAccessSetup;
    return kNotBusy;
}
