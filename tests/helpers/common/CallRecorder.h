#pragma once
// Lets a test DLL or program record that it was called, for the tests to read
// back: one value per call under HKEY_LOCAL_MACHINE "Software\QxTest\Calls",
// named "0001", "0002", ... in call order, holding
// "<what>|<module path>|<current directory>|<command line>".
#include <windows.h>
#include <stdio.h>

inline void RecordCall(const wchar_t* what, HMODULE module)
{
    HANDLE lock = CreateMutexW(NULL, FALSE, L"QxTestCallRecorder");
    if (lock)
        WaitForSingleObject(lock, 10000);
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\QxTest\\Calls", 0, NULL, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, NULL, &key, NULL) == ERROR_SUCCESS) {
        DWORD count = 0;
        DWORD bytes = sizeof(count);
        RegQueryValueExW(key, L"Count", NULL, NULL, reinterpret_cast<BYTE*>(&count), &bytes);
        ++count;
        wchar_t modulePath[MAX_PATH] = L"";
        GetModuleFileNameW(module, modulePath, MAX_PATH);
        wchar_t directory[MAX_PATH] = L"";
        GetCurrentDirectoryW(MAX_PATH, directory);
        wchar_t line[2048];
        _snwprintf(line, 2047, L"%ls|%ls|%ls|%ls", what, modulePath, directory, GetCommandLineW());
        line[2047] = L'\0';
        wchar_t name[16];
        _snwprintf(name, 15, L"%04lu", count);
        name[15] = L'\0';
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(line),
                       static_cast<DWORD>((lstrlenW(line) + 1) * sizeof(wchar_t)));
        RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count));
        RegCloseKey(key);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
}
