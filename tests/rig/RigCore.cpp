/*
 * Runs the parts from RigParts() by name or all together, gathers their traces, and supplies the
 * folder paths and trace helpers they share. The suite's paths derive from ProgramFilesX86(), so a
 * change there moves them all. Trace helpers check existence at the time of the call, so an
 * inventory is a snapshot.
 */
#include "Rig.h"
#include "TestSupport.h"
#include <windows.h>
#include <shlobj.h>

namespace rig {

bool InstallPart(const std::wstring& name)
{
    const std::vector<RigPart>& parts = RigParts();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (name == parts[i].name)
            return parts[i].install();
    }
    // An unknown name is reported like a failed installation.
    return false;
}

bool InstallAll()
{
    bool ok = true;
    const std::vector<RigPart>& parts = RigParts();
    // Each part is installed even if an earlier one failed; the result is true only if all
    // succeeded.
    for (size_t i = 0; i < parts.size(); ++i)
        ok = parts[i].install() && ok;
    return ok;
}

std::vector<Trace> Inventory()
{
    std::vector<Trace> traces;
    const std::vector<RigPart>& parts = RigParts();
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i].inventory(&traces);
    return traces;
}

std::wstring ProgramFilesX86()
{
    wchar_t path[MAX_PATH] = L"";
    // A 32-bit program gets the 32-bit folder for CSIDL_PROGRAM_FILES.
    if (SHGetFolderPathW(NULL, CSIDL_PROGRAM_FILES, NULL, 0, path) != S_OK)
        return L"C:\\Program Files (x86)";
    return path;
}

std::wstring SuiteFolder()
{
    return ProgramFilesX86() + L"\\Zenqo";
}

std::wstring UninstallerPath()
{
    return SuiteFolder() + L"\\qxcliun.exe";
}

std::wstring TestFiles()
{
    return qxtest::TestBinDir();
}

std::wstring InUseFile()
{
    // The "installrecords" part lays this file; without it the result is empty.
    std::wstring path = SuiteFolder() + L"\\Halvex\\qxhalvex.exe";
    return qxtest::FileExists(path) ? path : std::wstring();
}

void AddFileTrace(std::vector<Trace>* traces, const wchar_t* part, const std::wstring& path, bool canary)
{
    Trace trace = {part, path, qxtest::PathExists(path), canary};
    traces->push_back(trace);
}

void AddKeyTrace(std::vector<Trace>* traces, const wchar_t* part, void* root, const std::wstring& key,
                 unsigned long view, bool canary)
{
    // The root comes as void* because Rig.h does not include windows.h. Roots other than the three
    // named below show as "HK?".
    HKEY hive = static_cast<HKEY>(root);
    std::wstring hiveName = hive == HKEY_LOCAL_MACHINE ? L"HKLM" : hive == HKEY_CURRENT_USER ? L"HKCU"
                           : hive == HKEY_USERS        ? L"HKU"
                                                       : L"HK?";
    std::wstring viewName = view == KEY_WOW64_64KEY ? L" (64-bit view)" : view == KEY_WOW64_32KEY ? L" (32-bit view)" : L"";
    Trace trace = {part, hiveName + L"\\" + key + viewName, qxtest::RegKeyExists(hive, key, view), canary};
    traces->push_back(trace);
}

} // namespace rig
