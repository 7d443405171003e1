#include "AgentTestSupport.h"

namespace agenttest {

using namespace qxtest;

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
    std::vector<RecordedCall> calls = RecordedCalls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (EqualsIgnoreCase(calls[i].what, L"net.exe"))
            lines.push_back(calls[i].commandLine);
    }
    return lines;
}


bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

} // namespace agenttest
