// Rig part "plants": what a standard user of another account can plant where
// any signed-in user may create folders (the root of the system drive, a
// profile of their own), against the elevated run, each beside the canary
// that shows the plant failed:
//
//   C:\ZenqoRecorder\Media   a link to another vendor's folder; an install
//                            record names C:\ZenqoRecorder\Media\qxrecord.dll,
//                            which through the link is that vendor's file
//   C:\users\Zenqo           a profile named after the brand word, in
//                            ProfileList, with the user's documents; an
//                            install record's folder C:\users\Zenqo\Halvex
//                            makes the folder stage take the profile as the
//                            folder above an install folder: the install
//                            folder goes, the profile stays
//
// The link and the profile are the plants' own: they stay. Wine cannot make
// links from Windows code; the link is made on the host's side of the prefix.
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"plants";
const wchar_t kLinkedRecord[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Planted\\Recorder\\500";
const wchar_t kProfileRecord[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Planted\\Profile\\500";
const wchar_t kProfileKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1004336348-1177238915-682003330-4243";

std::wstring SystemDrive() { return qxtest::SystemFolder().substr(0, 2); }
std::wstring VendorMedia() { return SystemDrive() + L"\\QxPlantedVendor\\Media"; }
std::wstring PlantedFolder() { return SystemDrive() + L"\\ZenqoRecorder"; }
std::wstring Profile() { return SystemDrive() + L"\\users\\Zenqo"; }

bool InstallPlants()
{
    using namespace qxtest;
    bool ok = WriteTextFile(VendorMedia() + L"\\qxrecord.dll", "another vendor's library\r\n");
    ok = MakeFolders(PlantedFolder()) && MakeFolderLink(PlantedFolder() + L"\\Media", VendorMedia()) && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kLinkedRecord, L"qxrecord.dll", PlantedFolder() + L"\\Media\\qxrecord.dll",
                      KEY_WOW64_32KEY) && ok;

    ok = WriteTextFile(Profile() + L"\\Documents\\thesis.txt", "the user's document\r\n") && ok;
    ok = MakeFolders(Profile() + L"\\Desktop") && ok;
    ok = WriteTextFile(Profile() + L"\\Halvex\\qxhalvex.ini", "[halvex]\r\n") && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kProfileKey, L"ProfileImagePath", Profile(), KEY_WOW64_64KEY, REG_EXPAND_SZ)
         && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kProfileRecord, L"DefInstallDir", Profile() + L"\\Halvex", KEY_WOW64_32KEY)
         && ok;
    ok = SetRegString(HKEY_LOCAL_MACHINE, kProfileRecord, L"qxhalvex.ini", Profile() + L"\\Halvex\\qxhalvex.ini",
                      KEY_WOW64_32KEY) && ok;
    return ok;
}

void InventoryPlants(std::vector<Trace>* traces)
{
    AddFileTrace(traces, kPart, VendorMedia() + L"\\qxrecord.dll", true);
    AddFileTrace(traces, kPart, PlantedFolder(), true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kLinkedRecord, KEY_WOW64_32KEY);
    AddFileTrace(traces, kPart, Profile() + L"\\Documents\\thesis.txt", true);
    AddFileTrace(traces, kPart, Profile() + L"\\Desktop", true);
    AddFileTrace(traces, kPart, Profile() + L"\\Halvex\\qxhalvex.ini");
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kProfileKey, KEY_WOW64_64KEY, true);
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kProfileRecord, KEY_WOW64_32KEY);
}

} // namespace

extern const RigPart kPlantsPart = {kPart, InstallPlants, InventoryPlants};

} // namespace rig
