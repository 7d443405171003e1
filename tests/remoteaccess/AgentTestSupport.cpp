#include "AgentTestSupport.h"
#include "util/RemovalLog.h"

namespace agenttest {

using namespace qxtest;

// settingsPath is built from netPath, so netPath must stay declared before it.
RecordingNetCommand::RecordingNetCommand()
    : saved(L"netcommand"), netPath(SystemFolder() + L"\\net.exe"), settingsPath(netPath + L".ini"), inPlace(false)
{
    // The copy is made before anything is deleted; if it fails, the system's file is untouched and
    // inPlace stays false.
    if (!CopyFileTo(netPath, saved / L"net.exe"))
        return;
    if (!DeleteFileW(netPath.c_str()))
        return;
    inPlace = CopyFileTo(TestBinFile(L"recordingexe.exe"), netPath);
}

RecordingNetCommand::~RecordingNetCommand()
{
    DeleteFileW(settingsPath.c_str());
    // Without a saved copy the constructor stopped before deleting, so the file in the system
    // folder is still the original and must not be removed.
    if (!FileExists(saved / L"net.exe"))
        return;
    DeleteFileW(netPath.c_str());
    CopyFileTo(saved / L"net.exe", netPath);
}

namespace {

// The calls the stand-in recorded: its record starts with its file name.
std::vector<RecordedCall> NetCalls()
{
    std::vector<RecordedCall> net;
    std::vector<RecordedCall> calls = RecordedCalls();
    for (size_t i = 0; i < calls.size(); ++i) {
        // A record such as "net.exe;service=present" is cut at the semicolon before comparing;
        // without one, find gives npos and substr keeps the whole text.
        if (EqualsIgnoreCase(calls[i].what.substr(0, calls[i].what.find(L';')), L"net.exe"))
            net.push_back(calls[i]);
    }
    return net;
}

} // namespace

std::vector<std::wstring> RecordingNetCommand::CommandLines() const
{
    std::vector<std::wstring> lines;
    std::vector<RecordedCall> calls = NetCalls();
    for (size_t i = 0; i < calls.size(); ++i)
        lines.push_back(calls[i].commandLine);
    return lines;
}

std::vector<std::wstring> RecordingNetCommand::Records() const
{
    std::vector<std::wstring> records;
    std::vector<RecordedCall> calls = NetCalls();
    for (size_t i = 0; i < calls.size(); ++i)
        records.push_back(calls[i].what);
    return records;
}

bool RecordingNetCommand::ProbeService(const std::wstring& name)
{
    return WritePrivateProfileStringW(L"recording", L"ServiceProbe", name.c_str(), settingsPath.c_str()) != FALSE;
}

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}


} // namespace agenttest
