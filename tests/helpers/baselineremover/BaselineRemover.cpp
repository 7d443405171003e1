// The benchmark's baseline: deletes exactly what the manifest says the removal
// deletes, with plain recursive deletion and no other logic, and prints how
// long it took.
//   baselineremover     prints "baseline wall-ms N cpu-ms N folders-ms N files-ms N keys-ms N"
#include "BenchManifest.h"
#include <windows.h>
#include <stdio.h>
#include <string>

namespace {

// Empties the folder depth first, because RemoveDirectoryW removes only empty folders. Failures
// are not reported: a file that cannot be deleted stays, and with it every folder above it.
void DeleteTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            // Following these two entries would recurse without end. In a do-while loop, continue
            // still evaluates the condition, so the search moves on to the next entry.
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &entry));
        // The search keeps the folder open, so it must end before the folder is removed.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// Deletes subkeys first, since RegDeleteKeyExW refuses a key that still has any. The same view
// goes into every open and delete, so the recursion stays on one side of the registry.
void DeleteKeyTree(HKEY root, REGSAM view, const std::wstring& key)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS)
        return;
    wchar_t name[256];
    for (;;) {
        // The call overwrites this with the length of the name, so it is reset each round. 256
        // leaves room for the longest key name, 255 characters, and its terminator.
        DWORD chars = 256;
        // The index stays 0 because each deleted child moves the next one to the front; counting
        // up would skip keys.
        if (RegEnumKeyExW(opened, 0, name, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        std::wstring child = key + L"\\" + name;
        DeleteKeyTree(root, view, child);
        // A child that survived its deletion would come up at index 0 again and again, so the loop
        // gives up once it can still be opened.
        HKEY probe = NULL;
        if (RegOpenKeyExW(root, child.c_str(), 0, KEY_READ | view, &probe) == ERROR_SUCCESS) {
            RegCloseKey(probe);
            break;
        }
    }
    RegCloseKey(opened);
    RegDeleteKeyExW(root, key.c_str(), view, 0);
}

// Kernel and user time of this process together, in units of 100 nanoseconds; 10000 of them make
// the millisecond printed at the end.
ULONGLONG CpuTime()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return k.QuadPart + u.QuadPart;
}

} // namespace

int wmain()
{
    std::vector<bench::Entry> manifest = bench::ReadManifest();
    if (manifest.empty()) {
        printf("no manifest\n");
        return 2;
    }
    DWORD start = GetTickCount();
    ULONGLONG cpuStart = CpuTime();
    // Wall milliseconds per kind of entry: folders, files, keys.
    DWORD spent[3] = {0, 0, 0};
    for (size_t i = 0; i < manifest.size(); ++i) {
        const bench::Entry& entry = manifest[i];
        // A held file is met (and cannot go) in the walk of its folder.
        if (entry.kind == L"heldfile")
            continue;
        DWORD entryStart = GetTickCount();
        int kind = entry.kind == L"folder" ? 0 : entry.kind == L"file" ? 1 : 2;
        if (entry.kind == L"folder") {
            DeleteTree(entry.path);
        } else if (entry.kind == L"file") {
            DeleteFileW(entry.path.c_str());
        } else if (entry.kind == L"key") {
            void* root = NULL;
            unsigned long view = 0;
            bench::ViewOf(entry.view, &root, &view);
            DeleteKeyTree(static_cast<HKEY>(root), view, entry.path);
        }
        spent[kind] += GetTickCount() - entryStart;
    }
    printf("baseline wall-ms %lu cpu-ms %lu folders-ms %lu files-ms %lu keys-ms %lu\n", GetTickCount() - start,
           static_cast<unsigned long>((CpuTime() - cpuStart) / 10000), spent[0], spent[1], spent[2]);
    return 0;
}
