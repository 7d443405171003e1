#pragma once
// The benchmark's manifest: what a generated installation holds, written by
// benchgen and read by benchgen's check and by the baseline remover.
//   folder <TAB> path            a folder tree that the removal takes whole
//   file <TAB> path              a file that the removal deletes
//   heldfile <TAB> path          a file held open during the removal: it waits for the restart
//   key <TAB> view <TAB> path    a key tree that the removal deletes (view: HKLM32, HKLM64, HKCU)
//   keepfile <TAB> path          a file that must survive
//   keepkey <TAB> view <TAB> path a key that must survive
#include <string>
#include <vector>

namespace bench {

struct Entry {
    std::wstring kind;
    std::wstring view;
    std::wstring path;
};

const wchar_t kManifestFile[] = L"C:\\qxtest\\bench-manifest.txt";

bool WriteManifest(const std::vector<Entry>& entries);
std::vector<Entry> ReadManifest();

// The root key and view flag of a view name.
void ViewOf(const std::wstring& view, void** root, unsigned long* flag);

} // namespace bench
