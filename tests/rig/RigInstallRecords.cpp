// Rig part "installrecords": the suite's install records, as its installers
// write them below HKEY_LOCAL_MACHINE "Software\NORVALINK\Deinstall" (32-bit
// view), with the files they list and the agent's kernel-driver service.
//
//   Zenqo Meetings\Halvex\500    the meeting client: its program, a file in
//                                Common Files that no other record lists and
//                                that lies outside every suite folder, and a
//                                file it shares with the "350" record
//   Zenqo Meetings\Halvex\350    the 350 product line: its own file and the shared one
//   Zenqo Meetings\outlook\500   the Outlook component: a file in Common Files
//   Zenqo Roamlink\Agent\319     the agent, with its folder Zenqo\319 (the agent
//                                part's folder), a Common Files file of its own
//                                and the three file keys treated apart:
//                                "qxasnt40.dll" and "qxnetspy.dll" in the
//                                system folder, and "qxnt40k.sys" in its
//                                "drivers" folder with the service "QXNT40K"
//                                registered through the service manager
//
// After a full uninstall: the Common Files files that only the "500" record or
// only the "319" record names are gone, the service is gone and so is its
// driver file, the service going first. Canaries: the file shared by "500" and
// "350" (a "350" record keeps what it lists), the Outlook component's file
// (its record set is never walked), and "qxasnt40.dll" and "qxnetspy.dll"
// (never deleted from the records).
#include "RigParts.h"
#include "RigLargeRecords.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

using qxtest::SystemFolder;

const wchar_t kPart[] = L"installrecords";
const wchar_t kDeinstall[] = L"Software\\NORVALINK\\Deinstall";
const wchar_t kDriverService[] = L"QXNT40K";


std::wstring SharedFolder()
{
    return ProgramFilesX86() + L"\\Common Files\\Norvalink";
}

std::wstring MeetingFolder()
{
    return SuiteFolder() + L"\\Halvex";
}

// The agent part lays its programs into this folder.
std::wstring AgentFolder()
{
    return SuiteFolder() + L"\\319";
}

std::wstring DriverFile()
{
    return SystemFolder() + L"\\drivers\\qxnt40k.sys";
}

struct RecordedFile {
    const wchar_t* record;      // group\set\record below the root
    const wchar_t* key;         // the value name: the file's key
    std::wstring (*folder)();
    const wchar_t* name;
    bool canary;
};

std::wstring Folder350()
{
    return MeetingFolder() + L"\\350";
}

std::wstring OutlookFolder()
{
    return SuiteFolder() + L"\\Outlook";
}

std::wstring DriversFolder()
{
    return SystemFolder() + L"\\drivers";
}

const RecordedFile kFiles[] = {
    {L"Zenqo Meetings\\Halvex\\500", L"qxhalvex.exe", MeetingFolder, L"qxhalvex.exe", false},
    {L"Zenqo Meetings\\Halvex\\500", L"nvrecord.dll", SharedFolder, L"nvrecord.dll", false},
    {L"Zenqo Meetings\\Halvex\\500", L"nvshared.dll", SharedFolder, L"nvshared.dll", true},
    {L"Zenqo Meetings\\Halvex\\350", L"qxnotes350.dll", Folder350, L"qxnotes350.dll", false},
    {L"Zenqo Meetings\\Halvex\\350", L"nvshared.dll", SharedFolder, L"nvshared.dll", true},
    {L"Zenqo Meetings\\outlook\\500", L"nvoladdin.dll", SharedFolder, L"nvoladdin.dll", true},
    {L"Zenqo Roamlink\\Agent\\319", L"nvraconf.dll", SharedFolder, L"nvraconf.dll", false},
    {L"Zenqo Roamlink\\Agent\\319", L"qxasnt40.dll", SystemFolder, L"qxasnt40.dll", true},
    {L"Zenqo Roamlink\\Agent\\319", L"qxnetspy.dll", SystemFolder, L"qxnetspy.dll", true},
    {L"Zenqo Roamlink\\Agent\\319", L"qxnt40k.sys", DriversFolder, L"qxnt40k.sys", false},
};

struct RecordFolder {
    const wchar_t* record;
    std::wstring (*folder)();
};

const RecordFolder kFolders[] = {
    {L"Zenqo Meetings\\Halvex\\500", MeetingFolder},
    {L"Zenqo Meetings\\Halvex\\350", Folder350},
    {L"Zenqo Meetings\\outlook\\500", OutlookFolder},
    {L"Zenqo Roamlink\\Agent\\319", AgentFolder},
};

std::wstring RecordKey(const wchar_t* record)
{
    return std::wstring(kDeinstall) + L"\\" + record;
}


bool InstallRecords()
{
    using namespace qxtest;
    bool ok = true;
    for (size_t i = 0; i < sizeof(kFiles) / sizeof(kFiles[0]); ++i) {
        const RecordedFile& file = kFiles[i];
        std::wstring path = file.folder() + L"\\" + file.name;
        if (!FileExists(path))
            ok = WriteTextFile(path, "installed by the suite") && ok;
        ok = SetRegString(HKEY_LOCAL_MACHINE, RecordKey(file.record), file.key, path, KEY_WOW64_32KEY) && ok;
    }
    for (size_t i = 0; i < sizeof(kFolders) / sizeof(kFolders[0]); ++i) {
        ok = MakeFolders(kFolders[i].folder()) && ok;
        ok = SetRegString(HKEY_LOCAL_MACHINE, RecordKey(kFolders[i].record), L"DefInstallDir", kFolders[i].folder(),
                          KEY_WOW64_32KEY) && ok;
    }
    ok = qxtest::CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys") && ok;
    return ok;
}

void InventoryRecords(std::vector<Trace>* traces)
{
    for (size_t i = 0; i < sizeof(kFiles) / sizeof(kFiles[0]); ++i) {
        const RecordedFile& file = kFiles[i];
        std::wstring path = file.folder() + L"\\" + file.name;
        bool listed = false;
        for (const Trace& trace : *traces)
            listed = listed || (trace.part == kPart && trace.what == path);
        if (!listed)
            AddFileTrace(traces, kPart, path, file.canary);
    }
    AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, kDeinstall, KEY_WOW64_32KEY);
    Trace service = {kPart, std::wstring(L"service ") + kDriverService, qxtest::ServiceExists(kDriverService), false};
    traces->push_back(service);
}

} // namespace

extern const RigPart kInstallRecordsPart = {kPart, InstallRecords, InventoryRecords};

} // namespace rig

// ---- a large record tree ------------------------------------------------------------

namespace rig {

namespace {

const wchar_t kBulk[] = L"\\Bulk";

std::wstring ToolsFolder()
{
    return SuiteFolder() + L"\\Tools";
}

std::wstring BulkFolder(std::wstring (*folder)())
{
    return folder() + kBulk;
}

// The folders the large tree lays its files into.
std::wstring (*const kBulkParents[])() = {MeetingFolder, Folder350, ToolsFolder, OutlookFolder, AgentFolder,
                                          SharedFolder};

enum BulkRecord { Halvex500, Halvex350, Tools700, Outlook500, Agent319, kBulkRecords };

const wchar_t* const kBulkRecordKeys[kBulkRecords] = {
    L"Zenqo Meetings\\Halvex\\500", L"Zenqo Meetings\\Halvex\\350", L"Zenqo Meetings\\Tools\\700",
    L"Zenqo Meetings\\outlook\\500", L"Zenqo Roamlink\\Agent\\319",
};

// One step of the cycle: a file, the records that list it, and whether it goes.
struct BulkFile {
    const wchar_t* prefix;          // of the file name; a number follows
    std::wstring (*folder)();
    BulkRecord first;
    int second;                     // a second record listing the same key, or -1
    bool removed;
};

const BulkFile kCycle[] = {
    {L"hx", MeetingFolder, Halvex500, -1, true},
    {L"hx", MeetingFolder, Halvex500, -1, true},
    {L"hx", MeetingFolder, Halvex500, -1, true},
    {L"sh350-", SharedFolder, Halvex500, Halvex350, false},  // a "350" record keeps it
    {L"tl", ToolsFolder, Tools700, -1, true},
    {L"ra", AgentFolder, Agent319, -1, true},
    {L"sh319-", SharedFolder, Agent319, Halvex500, false},   // each side keeps it from the other
    {L"nt", Folder350, Halvex350, -1, false},                // its own "350" record keeps it
    {L"ol", OutlookFolder, Outlook500, -1, false},           // its record set is never walked
    {L"hx", MeetingFolder, Halvex500, -1, true},
};

class CRecordKeys {
public:
    CRecordKeys() { ZeroMemory(keys, sizeof(keys)); }
    ~CRecordKeys()
    {
        for (int i = 0; i < kBulkRecords; ++i) {
            if (keys[i])
                RegCloseKey(keys[i]);
        }
    }
    bool Open()
    {
        for (int i = 0; i < kBulkRecords; ++i) {
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, RecordKey(kBulkRecordKeys[i]).c_str(), 0, NULL, 0,
                                KEY_SET_VALUE | KEY_WOW64_32KEY, NULL, &keys[i], NULL) != ERROR_SUCCESS)
                return false;
        }
        return true;
    }
    bool Set(int record, const std::wstring& name, const std::wstring& data)
    {
        return RegSetValueExW(keys[record], name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    HKEY keys[kBulkRecords];
};

} // namespace

bool InstallLargeRecordTree(int fileValues, LargeRecordTree* tree)
{
    using namespace qxtest;
    tree->fileValues = 0;
    tree->removed.clear();
    tree->kept.clear();
    CRecordKeys records;
    if (!records.Open())
        return false;
    bool ok = true;
    for (size_t i = 0; i < sizeof(kBulkParents) / sizeof(kBulkParents[0]); ++i)
        ok = MakeFolders(BulkFolder(kBulkParents[i])) && ok;
    ok = records.Set(Halvex500, L"DefInstallDir", MeetingFolder()) && records.Set(Halvex350, L"DefInstallDir", Folder350())
         && records.Set(Agent319, L"DefInstallDir", AgentFolder()) && ok;

    for (int step = 0; ok && tree->fileValues < fileValues; ++step) {
        const BulkFile* file = &kCycle[step % (sizeof(kCycle) / sizeof(kCycle[0]))];
        // The last value left takes a file that one record lists.
        if (file->second >= 0 && tree->fileValues + 2 > fileValues)
            file = &kCycle[0];
        wchar_t name[64];
        swprintf(name, 64, L"%ls%05d.dll", file->prefix, step);
        std::wstring path = BulkFolder(file->folder) + L"\\" + name;
        ok = WriteTextFile(path, "installed by the suite") && records.Set(file->first, name, path);
        ++tree->fileValues;
        if (ok && file->second >= 0) {
            ok = records.Set(file->second, name, path);
            ++tree->fileValues;
        }
        (file->removed ? tree->removed : tree->kept).push_back(path);
    }
    return ok;
}

void RemoveLargeRecordTree()
{
    for (size_t i = 0; i < sizeof(kBulkParents) / sizeof(kBulkParents[0]); ++i)
        qxtest::RemoveTree(BulkFolder(kBulkParents[i]));
    qxtest::DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
}

} // namespace rig
