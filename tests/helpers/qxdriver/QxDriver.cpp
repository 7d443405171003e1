// Drives the uninstaller's dialogs from the command line, for the demo:
//   qxdriver.exe wait <main|message|restart|usage> [timeout-ms]    prints "x y width height" of the window
//   qxdriver.exe wait-enabled <main|message|restart> <control-id> [timeout-ms]
//   qxdriver.exe press <main|message|restart> <control-id>
//   qxdriver.exe text <main|message|restart> <control-id>
//   qxdriver.exe progress
// Exit code 0 on success, 1 on a time-out or a missing window.
#include "UiDriver.h"
#include "TestSupport.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

using namespace qxtest;

static bool ParseDialog(const wchar_t* name, UninstallerDialog* kind)
{
    std::wstring text = name;
    if (text == L"main") { *kind = MainPage; return true; }
    if (text == L"message") { *kind = MessageBox109; return true; }
    if (text == L"restart") { *kind = RestartPrompt; return true; }
    if (text == L"usage") { *kind = UsageBox; return true; }
    return false;
}

static void PrintText(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string utf8(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, NULL, NULL);
    printf("%s\n", utf8.c_str());
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    std::wstring command = argv[1];
    UninstallerDialog kind = MainPage;
    if (command == L"progress") {
        HWND main = FindUninstallerDialog(0, MainPage);
        if (!main)
            return 1;
        printf("%d\n", ReadProgress(main));
        return 0;
    }
    if (argc < 3 || !ParseDialog(argv[2], &kind))
        return 2;
    if (command == L"wait") {
        DWORD timeout = argc > 3 ? wcstoul(argv[3], NULL, 10) : 30000;
        HWND dialog = WaitForUninstallerDialog(0, kind, timeout);
        if (!dialog)
            return 1;
        RECT rect;
        GetWindowRect(dialog, &rect);
        printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        return 0;
    }
    if (argc < 4)
        return 2;
    int id = _wtoi(argv[3]);
    if (command == L"wait-enabled") {
        DWORD timeout = argc > 4 ? wcstoul(argv[4], NULL, 10) : 60000;
        bool enabled = WaitUntil([&]() {
            HWND dialog = FindUninstallerDialog(0, kind);
            return dialog && ControlEnabled(dialog, id);
        }, timeout);
        return enabled ? 0 : 1;
    }
    HWND dialog = FindUninstallerDialog(0, kind);
    if (!dialog)
        return 1;
    if (command == L"press") {
        PressButton(dialog, id);
        return 0;
    }
    if (command == L"text") {
        PrintText(ControlText(dialog, id));
        return 0;
    }
    return 2;
}
