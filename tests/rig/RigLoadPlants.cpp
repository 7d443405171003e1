// Rig part "loadplants": what a standard user could plant for the elevated
// uninstaller to run, with the canaries that show it never ran.
//
//   C:\Zenqo\319            a suite component that imports "qxdep.dll" by name
//                           ("QXSHELLEXT.DLL"), and a "qxdep.dll" planted beside
//                           it, which records its loading: both go with the
//                           folder, and nothing records a load
//   the user's Downloads    a program that HKEY_CURRENT_USER "Software\Zenqo\QXAS"
//                           "Path" names as the tool's uninstaller (the per-user
//                           fallback): it is the user's own, so it never starts
//                           and stays (a canary); the key goes with the suite's
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"loadplants";
const wchar_t kQxasKey[] = L"Software\\Zenqo\\QXAS";

std::wstring PlantFolder()
{
    return qxtest::SystemFolder().substr(0, 2) + L"\\Zenqo\\319";
}

std::wstring UsersProgram()
{
    wchar_t profile[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    return std::wstring(profile) + L"\\Downloads\\QxTools\\QXASUninstall.exe";
}

bool InstallLoadPlants()
{
    using namespace qxtest;
    bool ok = CopyFileTo(TestFiles() + L"\\recordingdepdll.dll", PlantFolder() + L"\\QXSHELLEXT.DLL");
    ok = CopyFileTo(TestFiles() + L"\\qxdep.dll", PlantFolder() + L"\\qxdep.dll") && ok;
    ok = CopyFileTo(TestFiles() + L"\\recordingexe.exe", UsersProgram()) && ok;
    ok = SetRegString(HKEY_CURRENT_USER, kQxasKey, L"Path", UsersProgram()) && ok;
    return ok;
}

void InventoryLoadPlants(std::vector<Trace>* traces)
{
    AddFileTrace(traces, kPart, PlantFolder() + L"\\QXSHELLEXT.DLL");
    AddFileTrace(traces, kPart, PlantFolder() + L"\\qxdep.dll");
    AddFileTrace(traces, kPart, UsersProgram(), true);
    AddKeyTrace(traces, kPart, HKEY_CURRENT_USER, kQxasKey, 0);
}

} // namespace

extern const RigPart kLoadPlantsPart = {kPart, InstallLoadPlants, InventoryLoadPlants};

} // namespace rig
