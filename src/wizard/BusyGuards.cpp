#include "wizard/BusyGuards.h"
#include "remoteaccess/AgentEvents.h"
#include "shell/ProgramState.h"
#include "util/AccountName.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "wizard/Dialogs.h"
#include "wizard/resource.h"
#include <aclapi.h>

namespace {

const wchar_t kMeetingWindowTitle[] = L"09334AB1-AE2F-11d5-B672-00500411925B";
const wchar_t kMeetingWindowClass[] = L"AFX_MAINFRM_H__5E858598_A0CC_42A3_92FA_A1BD4C68405B__INCLUDED_";
const wchar_t kRecorderWindowClass[] = L"ZenqoOnDemandAuthorClass";
const wchar_t kPlayerWindowClass[] = L"ZenqoOnDemandPlayerClass";
const wchar_t kEditorWindowClass[] = L"ZenqoOnDemandEditorClass";

const int kTitleChars = 260;
const int kOwnerChars = 600;

// sign names a window found by its title or class.
BOOL WindowSign(BusySign* sign, int mode, HWND window, const wchar_t* how, const wchar_t* name)
{
    if (!window)
        return FALSE;
    sign->mode = mode;
    sign->kind = KindWindow;
    sign->how = how;
    sign->window = window;
    BoundedCopy(sign->name, kBusyNameChars, name);
    return TRUE;
}

BOOL FindMeetingApplicationSign(BusySign* sign)
{
    if (WindowSign(sign, kMessageBusyMeeting, FindWindowW(NULL, kMeetingWindowTitle), L"title", kMeetingWindowTitle)
        || WindowSign(sign, kMessageBusyMeeting, FindWindowW(kMeetingWindowClass, NULL), L"class",
                      kMeetingWindowClass))
        return TRUE;
    // All three are looked up; the first in this order decides.
    HWND recorder = FindWindowW(kRecorderWindowClass, NULL);
    HWND player = FindWindowW(kPlayerWindowClass, NULL);
    HWND editor = FindWindowW(kEditorWindowClass, NULL);
    return WindowSign(sign, kMessageBusyRecorder, recorder, L"class", kRecorderWindowClass)
           || WindowSign(sign, kMessageBusyPlayer, player, L"class", kPlayerWindowClass)
           || WindowSign(sign, kMessageBusyEditor, editor, L"class", kEditorWindowClass);
}

BOOL FindRemoteAccessSign(BusySign* sign)
{
    HANDLE inMeeting = NULL;
    const wchar_t* eventName = GetAgentEventName(InMeeting);
    if (eventName)
        inMeeting = OpenEventW(EVENT_ALL_ACCESS, TRUE, eventName);

    wchar_t roamlinkTitle[kTitleChars] = L"";
    LoadProgramText(IDS_ROAMLINK_SETUP_TITLE, roamlinkTitle, kTitleChars);
    wchar_t format[kTitleChars] = L"";
    wchar_t remoteAccessTitle[kTitleChars] = L"";
    if (LoadProgramText(IDS_SETUP_TITLE_FORMAT, format, kTitleChars))
        FormatOneArgument(remoteAccessTitle, kTitleChars, format, L"Remote Access");

    HWND roamlinkSetup = roamlinkTitle[0] ? FindWindowW(NULL, roamlinkTitle) : NULL;
    HWND remoteAccessSetup = remoteAccessTitle[0] ? FindWindowW(NULL, remoteAccessTitle) : NULL;

    if (inMeeting) {
        sign->mode = kMessageBusyRemoteSession;
        sign->kind = KindEvent;
        sign->how = NULL;
        sign->event = inMeeting;
        BoundedCopy(sign->name, kBusyNameChars, eventName);
        return TRUE;
    }
    return WindowSign(sign, kMessageBusyRoamlinkSetup, roamlinkSetup, L"title", roamlinkTitle)
           || WindowSign(sign, kMessageBusyRemoteAccessSetup, remoteAccessSetup, L"title", remoteAccessTitle);
}

void ClearSign(BusySign* sign)
{
    ZeroMemory(sign, sizeof(*sign));
    sign->mode = kNotBusy;
}

// "process 1234, C:\...\program.exe, user DOMAIN\name" of the window's process.
void DescribeWindowOwner(HWND window, wchar_t* out, int capacity)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t text[32];
    wsprintfW(text, L"process %lu", processId);
    BoundedCopy(out, capacity, text);
    const DWORD kQueryLimited = 0x1000;   // PROCESS_QUERY_LIMITED_INFORMATION, Vista and later
    CHandleOwner process(OpenProcess(kQueryLimited, FALSE, processId));
    if (!process.IsValid())
        process.Reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process.IsValid())
        return;
    typedef BOOL(WINAPI * QueryImageNameFn)(HANDLE, DWORD, LPWSTR, PDWORD);
    QueryImageNameFn queryImage = reinterpret_cast<QueryImageNameFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryFullProcessImageNameW"));
    wchar_t image[MAX_PATH];
    DWORD imageChars = MAX_PATH;
    if (queryImage && queryImage(process.Get(), 0, image, &imageChars)) {
        BoundedAppend(out, capacity, L", ");
        BoundedAppend(out, capacity, image);
    }
    HANDLE token = NULL;
    wchar_t user[kOwnerChars];
    if (OpenProcessToken(process.Get(), TOKEN_QUERY, &token)) {
        CHandleOwner tokenOwner(token);
        if (DescribeTokenUser(token, user, kOwnerChars)) {
            BoundedAppend(out, capacity, L", user ");
            BoundedAppend(out, capacity, user);
        }
    }
}

// "owner DOMAIN\name" of the event, or that the system does not tell it.
void DescribeEventOwner(HANDLE event, wchar_t* out, int capacity)
{
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    wchar_t name[kOwnerChars];
    if (GetSecurityInfo(event, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL, NULL, NULL,
                        &descriptor) == ERROR_SUCCESS
        && DescribeAccount(owner, name, kOwnerChars)) {
        BoundedCopy(out, capacity, L"owner ");
        BoundedAppend(out, capacity, name);
    } else {
        BoundedCopy(out, capacity, L"owner unknown");
    }
    if (descriptor)
        LocalFree(descriptor);
}

} // namespace

BOOL FindBusySign(BusySign* sign)
{
    ClearSign(sign);
    if (FindMeetingApplicationSign(sign) || FindRemoteAccessSign(sign))
        return TRUE;
    ClearSign(sign);
    return FALSE;
}

void ReleaseBusySign(BusySign* sign)
{
    if (sign->event)
        CloseHandle(sign->event);
    ClearSign(sign);
}

void LogBusySign(const BusySign& sign)
{
    if (sign.mode == kNotBusy || !IsRemovalLogOpen())
        return;
    wchar_t what[kBusyNameChars + 16] = L"";
    if (sign.how) {
        BoundedCopy(what, ArraySize(what), sign.how);
        BoundedAppend(what, ArraySize(what), L" ");
    }
    BoundedAppend(what, ArraySize(what), sign.name);
    wchar_t owner[kOwnerChars * 2] = L"";
    if (sign.kind == KindWindow)
        DescribeWindowOwner(sign.window, owner, ArraySize(owner));
    else
        DescribeEventOwner(sign.event, owner, ArraySize(owner));
    LogRemoval(ActionBusy, sign.kind, what, owner);
}
