// The header line that starts each run's part of the removal log: which
// program, on which system, when, as whom, with which command line.
#include "util/RemovalLogParts.h"
#include "util/AccountName.h"
#include "util/BoundedText.h"
#include "util/Owners.h"

namespace {

// Builds the header as one line of wide text in the caller's buffer. ComposeLogHeader starts the
// text with BoundedCopy, and each helper then appends its own field behind what is there, so the
// order of the calls is the order of the fields. A helper whose query fails appends a placeholder
// such as "(unknown)" and returns, so a missing fact does not stop the header. No state is kept
// between calls.
const int kFieldChars = 260;
const DWORD kFixedInfoSignature = 0xFEEF04BD;

void AppendNumber(wchar_t* out, int capacity, DWORD number)
{
    wchar_t text[16];
    wsprintfW(text, L"%lu", number);
    BoundedAppend(out, capacity, text);
}

// "4.2.0.17", from the running program's version record.
void AppendProgramVersion(wchar_t* out, int capacity)
{
    // The record's data belongs to the loaded module, so nothing is freed here. When the resource
    // cannot be found or loaded, data stays NULL, the loop is skipped and the placeholder at the
    // end is written.
    HRSRC found = FindResourceW(NULL, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));   // RT_VERSION
    HGLOBAL loaded = found ? LoadResource(NULL, found) : NULL;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : NULL;
    DWORD bytes = found ? SizeofResource(NULL, found) : 0;
    // The fixed part follows the record's key, aligned on four bytes.
    for (DWORD at = 0; data && at + sizeof(VS_FIXEDFILEINFO) <= bytes; at += 4) {
        // Three WORDs and the key "VS_VERSION_INFO" with its terminator take 6 + 32 = 38 bytes,
        // padded to 40, so the signature is normally met at offset 40. The loop's bound keeps the
        // whole structure inside the resource.
        const VS_FIXEDFILEINFO* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(data + at);
        if (info->dwSignature != kFixedInfoSignature)
            continue;
        // Each DWORD packs two parts, the higher one first: 0x00040002 and 0x00000011 give "4.2"
        // and "0.17".
        AppendNumber(out, capacity, HIWORD(info->dwFileVersionMS));
        BoundedAppend(out, capacity, L".");
        AppendNumber(out, capacity, LOWORD(info->dwFileVersionMS));
        BoundedAppend(out, capacity, L".");
        AppendNumber(out, capacity, HIWORD(info->dwFileVersionLS));
        BoundedAppend(out, capacity, L".");
        AppendNumber(out, capacity, LOWORD(info->dwFileVersionLS));
        return;
    }
    BoundedAppend(out, capacity, L"(no version record)");
}

// "10.0.19045 (64-bit)", as the program is told it.
void AppendWindowsVersion(wchar_t* out, int capacity)
{
    OSVERSIONINFOW version;
    ZeroMemory(&version, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL known = GetVersionExW(&version);
#pragma GCC diagnostic pop
    if (!known) {
        BoundedAppend(out, capacity, L"(unknown)");
        return;
    }
    AppendNumber(out, capacity, version.dwMajorVersion);
    BoundedAppend(out, capacity, L".");
    AppendNumber(out, capacity, version.dwMinorVersion);
    BoundedAppend(out, capacity, L".");
    // The 9x family puts the major and minor version into the high word: 0x040A08AE is build 2222
    // of 4.10. The mask leaves just the build.
    AppendNumber(out, capacity, version.dwBuildNumber & 0xFFFF);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        BoundedAppend(out, capacity, L" (9x family)");
        return;
    }
    typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
    // Looked up at run time because older systems lack this export, and a static import would keep
    // the program from loading there. Without it wow64 stays FALSE and the text says "(32-bit)".
    IsWow64ProcessFn isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process"));
    BOOL wow64 = FALSE;
    if (isWow64 && !isWow64(GetCurrentProcess(), &wow64))
        wow64 = FALSE;
    BoundedAppend(out, capacity, wow64 ? L" (64-bit)" : L" (32-bit)");
}

// "DOMAIN\name (elevated)"; before Vista "(an administrator)" or "(not an administrator)".
void AppendUser(wchar_t* out, int capacity)
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        BoundedAppend(out, capacity, L"(unknown)");
        return;
    }
    CHandleOwner owner(token);
    wchar_t user[kFieldChars];
    BoundedAppend(out, capacity, DescribeTokenUser(token, user, kFieldChars) ? user : L"(unknown)");
    DWORD bytes = 0;
    TOKEN_ELEVATION elevation;
    // Systems before Vista do not know TokenElevation, so the call fails there and the group check
    // below answers instead.
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &bytes)) {
        BoundedAppend(out, capacity, elevation.TokenIsElevated ? L" (elevated)" : L" (not elevated)");
        return;
    }
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    PSID administrators = NULL;
    BOOL member = FALSE;
    // The two sub-authorities form S-1-5-32-544, the Administrators group, whose name differs
    // between system languages while its SID does not.
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &administrators)) {
        if (!CheckTokenMembership(NULL, administrators, &member))
            member = FALSE;
        FreeSid(administrators);
    }
    BoundedAppend(out, capacity, member ? L" (an administrator)" : L" (not an administrator)");
}

void AppendTime(wchar_t* out, int capacity)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t text[32];
    wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    BoundedAppend(out, capacity, text);
}

} // namespace

void ComposeLogHeader(const wchar_t* commandLine, wchar_t* out, int capacity)
{
    wchar_t signature[64];
    // The text must begin with exactly this signature: OpenOwnLogFile compares an existing file's
    // first bytes with it and refuses the file otherwise, so a later run could not append.
    int chars = MultiByteToWideChar(CP_UTF8, 0, kRemovalLogSignature, -1, signature, ArraySize(signature));
    BoundedCopy(out, capacity, chars > 0 ? signature : L"");
    BoundedAppend(out, capacity, L": qxcliun ");
    AppendProgramVersion(out, capacity);
    BoundedAppend(out, capacity, L", Windows ");
    AppendWindowsVersion(out, capacity);
    BoundedAppend(out, capacity, L", ");
    AppendTime(out, capacity);
    BoundedAppend(out, capacity, L", user ");
    AppendUser(out, capacity);
    BoundedAppend(out, capacity, L", command line: ");
    BoundedAppend(out, capacity, commandLine ? commandLine : L"");
}
