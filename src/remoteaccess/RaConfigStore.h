#pragma once
// The remote-access agent's configuration store: HKEY_LOCAL_MACHINE
// "SOFTWARE\Zenqo\Config\RA", always in the 32-bit registry view, read and
// written with the narrow registry functions. The agent owns the store; the
// uninstaller reads its settings, rewrites "SURL" and deletes subkeys.
//
// Numbers are stored as decimal text (REG_SZ); a value of another type counts
// as absent. Every read falls back to its default; nothing is reported.
#include <windows.h>
#include "util/RemovalLog.h"

// Buffer sizes of the raw reads, in bytes, terminator included.
const DWORD kRaProxyServerBytes = 256;
const DWORD kRaProxyBypassBytes = 512;
const DWORD kRaCredentialBytes = 256;

// Opens "SOFTWARE\Zenqo\Config\RA\" + subKey: with KEY_READ, or with create
// set with KEY_ALL_ACCESS, creating the key when it cannot be opened. NULL
// when neither works or the path does not fit. The caller closes the key.
HKEY OpenRaKey(const char* subKey, BOOL create);

// Reads the REG_SZ value name of "General" into buffer, which must hold
// size + 1 bytes: a text of at most size characters fits, with or without
// its own terminator (registry/RegWalk's ReadRegTextA). When the value
// cannot be read as REG_SZ of that length, the default (cut to size
// characters; empty when NULL) is placed instead. Returns the length of
// the text read, or of the default; 0 for a NULL name or buffer.
int ReadRaString(const char* name, const char* defaultText, DWORD size, char* buffer);

// A decimal value of "General", parsed as scanf's "%u" or "%d" would: leading
// digits count, a text that does not start with a number gives the default,
// and "%u" wraps a minus sign.
DWORD ReadRaUnsigned(const char* name, DWORD defaultValue);
int ReadRaInt(const char* name, int defaultValue);

// Sets name in "General" (created when missing) to text, as REG_SZ.
// Returns 1 on success, 0 otherwise (also for a NULL name or text).
int WriteRaString(const char* name, const char* text);

// Deletes the subkey name of the store when it has no subkeys of its own.
// Always returns 1.
int DeleteRaSubkey(const char* name);

// Tells the removal log that the store's subkey name stays, and why (when
// the log is on and the subkey exists).
void LogRaSubkeyKept(const char* name, RemovalRule rule);

// The proxy configured for the agent: 1 when "RAProxyEnable" reads as a
// nonzero 4-byte number and "RAProxyServer" reads into server
// (kRaProxyServerBytes); bypass (kRaProxyBypassBytes) then holds
// "RAProxyBypass" or is empty. 0 otherwise, and the buffers are empty.
int ReadRaProxySettings(char* server, char* bypass);

// The proxy's, or the web server's, user and unscrambled password (both
// buffers kRaCredentialBytes). 1 when the user-name value exists; the
// password is empty when its value is absent. 0 otherwise, buffers empty.
int ReadRaProxyCredentials(char* user, char* password);
int ReadRaServerCredentials(char* user, char* password);
