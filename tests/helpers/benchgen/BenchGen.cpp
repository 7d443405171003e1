// Lays a large installation of the suite for the benchmark, and checks what a
// removal left of it.
//   benchgen generate FILES VALUES PRODUCTS KEYS HELD
//     FILES     files in the suite's folder below the all-users application data,
//               100 to a folder
//     VALUES    file values in the install records: sets of one "500" record and
//               one "319" record; every tenth file is listed by both and stays
//     PRODUCTS  other vendors' Windows Installer products with their per-machine
//               data and five components each, which must stay; and one in ten
//               as many of the suite's own products under the suite's first
//               upgrade code, each also a client of another product's component:
//               the suite's records go, the component stays
//     KEYS      keys below the suite's vendor key, nine in ten under
//               HKEY_LOCAL_MACHINE (32-bit view), one in ten under HKEY_CURRENT_USER
//     HELD      files in the suite's folder below Program Files, 100 to a
//               folder, that "hold" keeps open during the removal: each is
//               queued for the restart, and stage 10 hands them all to the system
//   benchgen hold
//     opens every held file without sharing, prints "holding N" and keeps
//     them open until "benchgen release" (or two hours)
//   benchgen release
//   benchgen check
//     prints "left N of M; queued Q; kept K of L" and the first leftovers
#include "BenchManifest.h"
#include "InstallerRecordWriter.h"
#include "registry/PackedGuid.h"
#include "suitedata/SuiteData.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::Entry;

const wchar_t kSuiteData[] = L"C:\\ProgramData\\Zenqo\\Bench";
// Below the suite folder, whose walk has a 20-second window of its own (the
// files above take much of the data folder's).
const wchar_t kHeldFiles[] = L"C:\\Program Files (x86)\\Zenqo\\BenchHeld";
const wchar_t kReleaseEvent[] = L"QxBenchRelease";
const DWORD kHoldLimitMs = 2 * 60 * 60 * 1000;
const wchar_t kRecordFiles[] = L"C:\\Program Files (x86)\\Common Files\\QxBenchShared";
const wchar_t kDeinstall[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Bench";
const wchar_t kSuiteKeys[] = L"Software\\Zenqo\\Bench";
const wchar_t kUserData[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18";
const wchar_t kClassesProducts[] = L"Software\\Classes\\Installer\\Products";
const int kValuesPerRecord = 50;

std::wstring Number(const wchar_t* format, unsigned value)
{
    wchar_t text[64];
    swprintf(text, 64, format, value);
    return text;
}

bool MakeFolder(const std::wstring& path)
{
    return CreateDirectoryW(path.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool MakeFolders(const std::wstring& path)
{
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        MakeFolder(path.substr(0, at));
    return MakeFolder(path);
}

bool MakeFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, "bench", 5, &written, NULL);
    CloseHandle(file);
    return true;
}

bool SetString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, const std::wstring& data)
{
    HKEY opened = NULL;
    if (RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_SET_VALUE | view, NULL, &opened, NULL) != ERROR_SUCCESS)
        return false;
    LONG result = RegSetValueExW(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

// A 32-digit packed code that no suite table holds.
std::wstring PackedCode(unsigned kind, unsigned index)
{
    wchar_t text[40];
    swprintf(text, 40, L"B0B0%04X%08X0000000000%06X", kind, index, index);
    return text;
}

// A folder tree that the removal takes whole: root, and count files below it,
// 100 to a subfolder. Each file is listed as fileKind when that is given.
bool LayFolderOfFiles(const wchar_t* root, const wchar_t* folderFormat, const wchar_t* fileFormat, unsigned count,
                      const wchar_t* fileKind, std::vector<Entry>* manifest)
{
    bool ok = MakeFolders(root);
    manifest->push_back(Entry{L"folder", L"", root});
    for (unsigned i = 0; i < count; ++i) {
        std::wstring folder = std::wstring(root) + Number(folderFormat, i / 100);
        if (i % 100 == 0)
            ok = MakeFolder(folder) && ok;
        std::wstring path = folder + Number(fileFormat, i);
        ok = MakeFile(path) && ok;
        if (fileKind)
            manifest->push_back(Entry{fileKind, L"", path});
    }
    return ok;
}

int Generate(unsigned files, unsigned values, unsigned products, unsigned keys, unsigned held)
{
    std::vector<Entry> manifest;
    bool ok = true;

    // The suite's folder, 100 files to a folder.
    ok = LayFolderOfFiles(kSuiteData, L"\\d%04u", L"\\f%05u.dat", files, NULL, &manifest) && ok;
    // The files that "hold" keeps open, likewise.
    if (held)
        ok = LayFolderOfFiles(kHeldFiles, L"\\h%04u", L"\\q%05u.dat", held, L"heldfile", &manifest) && ok;

    // Install records: sets of a "500" record and a "319" record. Every tenth
    // file of a "500" record is also listed by the set's "319" record: a file
    // that records of both sides list stays through both record stages.
    ok = MakeFolders(kRecordFiles) && ok;
    unsigned made = 0;
    for (unsigned s = 0; made < values; ++s) {
        std::wstring set = std::wstring(kDeinstall) + Number(L"\\Set%04u", s);
        std::wstring folder = std::wstring(kRecordFiles) + Number(L"\\s%04u", s);
        ok = MakeFolder(folder) && ok;
        for (unsigned v = 0; v < kValuesPerRecord && made < values; ++v, ++made) {
            std::wstring name = Number(L"m%05u.dll", made);
            std::wstring path = folder + L"\\" + name;
            ok = MakeFile(path) && ok;
            ok = SetString(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, set + L"\\500", name, path) && ok;
            if (v % 10 == 0 && made + 1 < values) {
                ok = SetString(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, set + L"\\319", name, path) && ok;
                ++made;
                manifest.push_back(Entry{L"keepfile", L"", path});
            } else {
                manifest.push_back(Entry{L"file", L"", path});
            }
        }
        for (unsigned v = 0; v < kValuesPerRecord / 2 && made < values; ++v, ++made) {
            std::wstring name = Number(L"a%05u.dll", made);
            std::wstring path = folder + L"\\" + name;
            ok = MakeFile(path) && ok;
            ok = SetString(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, set + L"\\319", name, path) && ok;
            manifest.push_back(Entry{L"file", L"", path});
        }
    }

    // Other vendors' Installer products: their per-machine data and components
    // in the 64-bit view, where Windows Installer keeps them.
    for (unsigned p = 0; p < products; ++p) {
        std::wstring product = PackedCode(1, p);
        std::wstring properties = std::wstring(kUserData) + L"\\Products\\" + product + L"\\InstallProperties";
        ok = SetString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, properties, L"DisplayName",
                       Number(L"Other Vendor Product %u", p)) && ok;
        ok = SetString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, std::wstring(kClassesProducts) + L"\\" + product,
                       L"ProductName", Number(L"Other Vendor Product %u", p)) && ok;
        manifest.push_back(Entry{L"keepkey", L"HKLM64", properties});
        for (unsigned c = 0; c < 5; ++c) {
            std::wstring component = std::wstring(kUserData) + L"\\Components\\" + PackedCode(2, p * 5 + c);
            ok = SetString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, component, product,
                           Number(L"C:\\Other Vendor\\p%u.dll", p)) && ok;
            if (c == 0)
                manifest.push_back(Entry{L"keepkey", L"HKLM64", component});
        }
    }

    // The suite's own products, written as the installer writes them.
    wchar_t upgrade[kPackedGuidChars + 1];
    ok = BracedGuidToPacked(g_msiUpgradeCodes[0], upgrade) && ok;
    for (unsigned q = 0; q < products / 10; ++q) {
        std::wstring product = PackedCode(3, q);
        ok = rig::WriteAdvertisedProduct(rig::MachineAdvertiseStore, product, upgrade) && ok;
        ok = rig::WriteUserDataProduct(rig::kMachineSid, product) && ok;
        ok = rig::WriteComponentClient(rig::kMachineSid, PackedCode(2, q * 5), product) && ok;
        const std::wstring advertised = L"Software\\Classes\\Installer\\";
        manifest.push_back(Entry{L"key", L"HKLM64", rig::UserDataPath(rig::kMachineSid, L"Products\\" + product)});
        manifest.push_back(Entry{L"key", L"HKLM64", advertised + L"Products\\" + product});
        manifest.push_back(Entry{L"key", L"HKLM64", advertised + L"Features\\" + product});
    }
    if (products >= 10)
        manifest.push_back(Entry{L"key", L"HKLM64", std::wstring(L"Software\\Classes\\Installer\\UpgradeCodes\\") + upgrade});

    // Keys below the suite's vendor key.
    for (unsigned k = 0; k < keys; ++k) {
        bool user = k % 10 == 9;
        std::wstring key = std::wstring(kSuiteKeys) + Number(L"\\g%03u", k / 100) + Number(L"\\k%05u", k);
        ok = SetString(user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, user ? 0 : KEY_WOW64_32KEY, key, L"Setting",
                       L"bench") && ok;
    }
    manifest.push_back(Entry{L"key", L"HKLM32", kSuiteKeys});
    manifest.push_back(Entry{L"key", L"HKCU", kSuiteKeys});
    manifest.push_back(Entry{L"key", L"HKLM32", kDeinstall});

    ok = bench::WriteManifest(manifest) && ok;
    printf("generated %u files, %u record values, %u products, %u keys, %u held files%s\n", files, made, products,
           keys, held, ok ? "" : " (with failures)");
    return ok ? 0 : 1;
}

bool KeyExists(const Entry& entry)
{
    void* root = NULL;
    unsigned long flag = 0;
    bench::ViewOf(entry.view, &root, &flag);
    HKEY opened = NULL;
    if (RegOpenKeyExW(static_cast<HKEY>(root), entry.path.c_str(), 0, KEY_READ | flag, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Upper-cased paths waiting for deletion at restart.
std::set<std::wstring> PendingDeletions()
{
    std::set<std::wstring> pending;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return pending;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, NULL, NULL, &bytes) == ERROR_SUCCESS && bytes) {
        std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
        RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, NULL, reinterpret_cast<BYTE*>(&data[0]), &bytes);
        for (size_t at = 0; at < data.size() && data[at];) {
            std::wstring path = &data[at];
            at += path.size() + 1;
            if (path.compare(0, 4, L"\\??\\") == 0)
                path = path.substr(4);
            CharUpperW(&path[0]);
            pending.insert(path);
            if (at < data.size())
                at += wcslen(&data[at]) + 1;   // the empty target of a deletion
        }
    }
    RegCloseKey(key);
    return pending;
}

// Holds every held file open without sharing, as running programs hold
// their files, until released.
int Hold()
{
    HANDLE release = CreateEventW(NULL, TRUE, FALSE, kReleaseEvent);
    if (!release)
        return 1;
    std::vector<HANDLE> files;
    std::vector<Entry> manifest = bench::ReadManifest();
    for (size_t i = 0; i < manifest.size(); ++i) {
        if (manifest[i].kind != L"heldfile")
            continue;
        HANDLE file = CreateFileW(manifest[i].path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (file != INVALID_HANDLE_VALUE)
            files.push_back(file);
    }
    printf("holding %u\n", static_cast<unsigned>(files.size()));
    fflush(stdout);
    WaitForSingleObject(release, kHoldLimitMs);
    for (size_t i = 0; i < files.size(); ++i)
        CloseHandle(files[i]);
    CloseHandle(release);
    return 0;
}

int Release()
{
    HANDLE release = OpenEventW(EVENT_MODIFY_STATE, FALSE, kReleaseEvent);
    if (!release)
        return 1;
    SetEvent(release);
    CloseHandle(release);
    return 0;
}

int Check()
{
    std::vector<Entry> manifest = bench::ReadManifest();
    if (manifest.empty()) {
        printf("no manifest\n");
        return 2;
    }
    std::set<std::wstring> pending = PendingDeletions();
    unsigned traces = 0, left = 0, queued = 0, keeps = 0, kept = 0;
    std::vector<std::wstring> leftovers;
    for (size_t i = 0; i < manifest.size(); ++i) {
        const Entry& entry = manifest[i];
        bool isKey = entry.kind == L"key" || entry.kind == L"keepkey";
        // A held file is a trace like any other: gone, or waiting for the restart.
        bool present = isKey ? KeyExists(entry) : PathExists(entry.path);
        if (entry.kind == L"keepfile" || entry.kind == L"keepkey") {
            ++keeps;
            kept += present;
            if (!present)
                leftovers.push_back(L"lost " + entry.path);
            continue;
        }
        ++traces;
        if (!present)
            continue;
        std::wstring upper = entry.path;
        CharUpperW(&upper[0]);
        if (!isKey && pending.count(upper)) {
            ++queued;
            continue;
        }
        ++left;
        leftovers.push_back(L"left " + entry.view + (entry.view.empty() ? L"" : L" ") + entry.path);
    }
    printf("left %u of %u; queued %u; kept %u of %u\n", left, traces, queued, kept, keeps);
    for (size_t i = 0; i < leftovers.size() && i < 20; ++i)
        printf("  %ls\n", leftovers[i].c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"generate" && argc == 7)
        return Generate(wcstoul(argv[2], NULL, 10), wcstoul(argv[3], NULL, 10), wcstoul(argv[4], NULL, 10),
                        wcstoul(argv[5], NULL, 10), wcstoul(argv[6], NULL, 10));
    if (command == L"hold")
        return Hold();
    if (command == L"release")
        return Release();
    if (command == L"check")
        return Check();
    printf("usage: benchgen generate FILES VALUES PRODUCTS KEYS HELD | hold | release | check\n");
    return 2;
}
