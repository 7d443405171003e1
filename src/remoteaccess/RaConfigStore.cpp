#include "remoteaccess/RaConfigStore.h"
#include "registry/RegWalk.h"
#include "remoteaccess/RaScrambler.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include <stdio.h>
#include <string.h>

namespace {

const char kStoreKey[] = "SOFTWARE\\Zenqo\\Config\\RA";
const char kGeneral[] = "General";
const int kStorePathChars = 512;
const DWORD kNumberTextSize = 127;   // offered to the registry; the buffer is one byte larger
const int kDefaultTextChars = 16;

// Reads a text value of "General" that any type may hold, into a buffer of
// bytes bytes. FALSE, with an empty buffer, when it cannot be read.
BOOL ReadRawText(HKEY general, const char* name, char* buffer, DWORD bytes)
{
    return ReadRegTextA(general, name, buffer, static_cast<int>(bytes), RegAnyType, TooLongIsMissing) == RegTextFitted;
}

// Reads a user-name value and its scrambled password value of "General".
int ReadCredentials(const char* userValue, const char* passwordValue, char* user, char* password)
{
    if (!user || !password)
        return 0;
    user[0] = '\0';
    password[0] = '\0';
    CRegKey general(OpenRaKey(kGeneral, FALSE));
    if (!general.IsOpen() || !ReadRawText(general.Get(), userValue, user, kRaCredentialBytes))
        return 0;
    char scrambled[kRaCredentialBytes];
    ZeroMemory(scrambled, sizeof(scrambled));
    if (ReadRawText(general.Get(), passwordValue, scrambled, sizeof(scrambled)))
        UnscrambleText(scrambled, password, kRaCredentialBytes);
    SecureZeroMemory(scrambled, sizeof(scrambled));
    return 1;
}

// Reads a decimal value of "General" and parses it with format ("%u" or
// "%d"), into a result preset to the default: a text that does not start
// with a number leaves the default.
template <typename Number>
Number ReadNumber(const char* name, Number defaultValue, const char* format)
{
    char defaultText[kDefaultTextChars];
    wsprintfA(defaultText, format, defaultValue);
    char text[kNumberTextSize + 1];
    ZeroMemory(text, sizeof(text));
    ReadRaString(name, defaultText, kNumberTextSize, text);
    Number value = defaultValue;
    sscanf(text, format, &value);
    return value;
}

// The store's key, or its subKey, below HKEY_LOCAL_MACHINE. FALSE when it does not fit.
BOOL StorePath(const char* subKey, char* path)
{
    BOOL fitted = BoundedCopyA(path, kStorePathChars, kStoreKey);
    if (subKey && subKey[0]) {
        fitted = BoundedAppendA(path, kStorePathChars, "\\") && fitted;
        fitted = BoundedAppendA(path, kStorePathChars, subKey) && fitted;
    }
    return fitted;
}

// The same as wide text, for the removal log.
BOOL WideStorePath(const char* subKey, wchar_t* path)
{
    char narrow[kStorePathChars];
    return StorePath(subKey, narrow) && MultiByteToWideChar(CP_ACP, 0, narrow, -1, path, kStorePathChars) > 0;
}

} // namespace

HKEY OpenRaKey(const char* subKey, BOOL create)
{
    char path[kStorePathChars];
    if (!StorePath(subKey, path))
        return NULL;
    HKEY key = NULL;
    if (!create)
        return RegOpenKeyA32View(KEY_READ, path, &key) == ERROR_SUCCESS ? key : NULL;
    if (RegOpenKeyA32View(KEY_ALL_ACCESS, path, &key) == ERROR_SUCCESS)
        return key;
    key = NULL;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, NULL, 0,
                                  KEY_ALL_ACCESS | Wow64ViewFlag(KEY_WOW64_32KEY), NULL, &key, NULL);
    return status == ERROR_SUCCESS ? key : NULL;
}

int ReadRaString(const char* name, const char* defaultText, DWORD size, char* buffer)
{
    if (!name || !buffer)
        return 0;
    {
        CRegKey general(OpenRaKey(kGeneral, FALSE));
        if (general.IsOpen()
            && ReadRegTextA(general.Get(), name, buffer, static_cast<int>(size) + 1, RegPlainStringType,
                            TooLongIsMissing) == RegTextFitted)
            return lstrlenA(buffer);
    }
    buffer[0] = '\0';
    if (!defaultText)
        return 0;
    int length = lstrlenA(defaultText);
    int kept = length < static_cast<int>(size) ? length : static_cast<int>(size);
    memcpy(buffer, defaultText, kept);
    buffer[kept] = '\0';
    return length;
}

DWORD ReadRaUnsigned(const char* name, DWORD defaultValue)
{
    return ReadNumber<unsigned int>(name, defaultValue, "%u");
}

int ReadRaInt(const char* name, int defaultValue)
{
    return ReadNumber<int>(name, defaultValue, "%d");
}

int WriteRaString(const char* name, const char* text)
{
    if (!name || !text)
        return 0;
    CRegKey general(OpenRaKey(kGeneral, TRUE));
    if (!general.IsOpen())
        return 0;
    LONG status = RegSetValueExA(general.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 lstrlenA(text) + 1);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int DeleteRaSubkey(const char* name)
{
    if (!name || !name[0])
        return 1;
    CRegKey store(OpenRaKey(NULL, FALSE));
    if (!store.IsOpen())
        return 1;
    // A plain deletion: it fails, and leaves the key, when the subkey has subkeys.
    LONG status = RegDeleteKeyA(store.Get(), name);
    wchar_t path[kStorePathChars];
    if (status == ERROR_FILE_NOT_FOUND || !IsRemovalLogOpen() || !WideStorePath(name, path))
        return 1;
    if (status == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path);
    else if (status == ERROR_ACCESS_DENIED)
        LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path, RuleHoldsSubkeys);
    else
        LogRemovalKeyFailure(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path, status);
    return 1;
}

void LogRaSubkeyKept(const char* name, RemovalRule rule)
{
    if (!IsRemovalLogOpen())
        return;
    CRegKey subKey(OpenRaKey(name, FALSE));
    wchar_t path[kStorePathChars];
    if (subKey.IsOpen() && WideStorePath(name, path))
        LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path, rule);
}

int ReadRaProxySettings(char* server, char* bypass)
{
    if (!server || !bypass)
        return 0;
    server[0] = '\0';
    bypass[0] = '\0';
    CRegKey general(OpenRaKey(kGeneral, FALSE));
    if (!general.IsOpen())
        return 0;
    DWORD enabled = 0;
    DWORD bytes = sizeof(enabled);
    if (RegQueryValueExA(general.Get(), "RAProxyEnable", NULL, NULL, reinterpret_cast<BYTE*>(&enabled), &bytes)
            != ERROR_SUCCESS
        || enabled == 0)
        return 0;
    if (!ReadRawText(general.Get(), "RAProxyServer", server, kRaProxyServerBytes))
        return 0;
    ReadRawText(general.Get(), "RAProxyBypass", bypass, kRaProxyBypassBytes);
    return 1;
}

int ReadRaProxyCredentials(char* user, char* password)
{
    return ReadCredentials("ProxyUserName", "ProxyPassword", user, password);
}

int ReadRaServerCredentials(char* user, char* password)
{
    return ReadCredentials("ServerAuthUserName", "ServerAuthPassword", user, password);
}
