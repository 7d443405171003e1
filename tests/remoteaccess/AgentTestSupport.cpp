#include "AgentTestSupport.h"

namespace agenttest {

using namespace qxtest;

bool CreateDriverService(const std::wstring& name, const std::wstring& binaryPath)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return false;
    SC_HANDLE service = CreateServiceW(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binaryPath.c_str(), NULL, NULL,
                                       NULL, NULL, NULL);
    bool created = service != NULL || GetLastError() == ERROR_SERVICE_EXISTS;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return created;
}

bool ServiceExists(const std::wstring& name)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager)
        return false;
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS);
    bool exists = service != NULL;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return exists;
}

void DeleteServiceIfPresent(const std::wstring& name)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return;
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_ALL_ACCESS);
    if (service) {
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

RecordingNetCommand::RecordingNetCommand() : saved(L"netcommand"), netPath(SystemFolder() + L"\\net.exe"), inPlace(false)
{
    if (!CopyFileTo(netPath, saved / L"net.exe"))
        return;
    if (!DeleteFileW(netPath.c_str()))
        return;
    inPlace = CopyFileTo(TestBinFile(L"recordingexe.exe"), netPath);
}

RecordingNetCommand::~RecordingNetCommand()
{
    if (!FileExists(saved / L"net.exe"))
        return;
    DeleteFileW(netPath.c_str());
    CopyFileTo(saved / L"net.exe", netPath);
}

std::vector<std::wstring> RecordingNetCommand::CommandLines() const
{
    std::vector<std::wstring> lines;
    std::vector<Call> calls = Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (EqualsIgnoreCase(calls[i].what, L"net.exe"))
            lines.push_back(calls[i].commandLine);
    }
    return lines;
}

std::vector<Call> Calls()
{
    std::vector<Call> calls;
    std::vector<std::wstring> lines = RecordedCalls();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::wstring> fields = Split(lines[i], L'|');
        Call call;
        call.what = fields.size() > 0 ? fields[0] : L"";
        call.module = fields.size() > 1 ? fields[1] : L"";
        call.directory = fields.size() > 2 ? fields[2] : L"";
        // The command line may itself hold the separator.
        for (size_t f = 3; f < fields.size(); ++f)
            call.commandLine += (f > 3 ? L"|" : L"") + fields[f];
        calls.push_back(call);
    }
    return calls;
}

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

} // namespace agenttest
