// Rig part "path": the agent's two entries in the machine Path, built from the
// suite folder as the agent's installer adds them (the agent's folder, then
// the suite folder, each with its trailing backslash), between entries that
// must survive: the system's own, and "Zenqo\Tools", a longer entry that
// begins with the suite folder's text.
// On the 9x family the same entries stand in a "set path" line of
// autoexec.bat instead (InstallAutoexec).
#include "RigParts.h"
#include "RigSystemPath.h"
#include "TestSupport.h"
#include <windows.h>

// Another vendor's entry after the suite's.
static const wchar_t kOtherPathEntry[] = L"C:\\Qx\\Bin";

namespace rig {

namespace {

const wchar_t kPart[] = L"path";
const wchar_t kEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Appended to the system's own Path, as the agent's installer does, with
// one more entry after them.
bool InstallPath()
{
    unsigned long type = REG_EXPAND_SZ;
    std::wstring path = ReadMachinePath(&type);
    if (path.empty())
        path = L"%SystemRoot%\\system32;%SystemRoot%";
    return WriteMachinePath(REG_EXPAND_SZ, path + L";" + AgentPathEntries() + L";" + ToolsPathEntry() + L";" + kOtherPathEntry);
}

bool PathHoldsEntry(const std::wstring& entry)
{
    std::vector<std::wstring> entries = qxtest::Split(ReadMachinePath(NULL), L';');
    for (size_t i = 0; i < entries.size(); ++i) {
        if (lstrcmpiW(entries[i].c_str(), entry.c_str()) == 0)
            return true;
    }
    return false;
}

void InventoryPath(std::vector<Trace>* traces)
{
    std::vector<std::wstring> agent = qxtest::Split(AgentPathEntries(), L';');
    for (size_t i = 0; i < agent.size(); ++i) {
        Trace trace = {kPart, L"Path entry " + agent[i], PathHoldsEntry(agent[i]), false};
        traces->push_back(trace);
    }
    Trace tools = {kPart, L"Path entry " + ToolsPathEntry(), PathHoldsEntry(ToolsPathEntry()), true};
    traces->push_back(tools);
    Trace other = {kPart, L"Path entry " + std::wstring(kOtherPathEntry), PathHoldsEntry(kOtherPathEntry), true};
    traces->push_back(other);
}

} // namespace

std::wstring AgentPathEntries()
{
    return SuiteFolder() + L"\\ZENQO\\319\\;" + SuiteFolder() + L"\\";
}

std::wstring ToolsPathEntry()
{
    return SuiteFolder() + L"\\Tools";
}

bool WriteMachinePath(unsigned long type, const std::wstring& value)
{
    return qxtest::SetRegString(HKEY_LOCAL_MACHINE, kEnvironment, L"Path", value, 0, type);
}

std::wstring ReadMachinePath(unsigned long* type)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"";
    DWORD valueType = REG_NONE;
    DWORD bytes = 0;
    RegQueryValueExW(key, L"Path", NULL, &valueType, NULL, &bytes);
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(key, L"Path", NULL, &valueType, reinterpret_cast<BYTE*>(text.data()), &bytes);
    RegCloseKey(key);
    if (type)
        *type = valueType;
    return std::wstring(text.data());
}

std::wstring AutoexecPath()
{
    return qxtest::SystemFolder().substr(0, 3) + L"autoexec.bat";
}

std::string AutoexecWithAgentLine()
{
    std::wstring entries = AgentPathEntries();
    return "@echo off\r\nset temp=C:\\TEMP\r\nset path=%PATH%;" + std::string(entries.begin(), entries.end())
           + "\r\nrem end\r\n";
}

bool InstallAutoexec(const std::string& content)
{
    return qxtest::WriteTextFile(AutoexecPath(), content);
}

extern const RigPart kSystemPathPart = {kPart, InstallPath, InventoryPath};

} // namespace rig
