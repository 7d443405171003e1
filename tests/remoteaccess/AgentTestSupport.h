#pragma once
// Machine state for the agent helpers' tests: the agent's kernel-driver
// service through the service manager, and a recording stand-in for the
// system's "net" command.
#include <windows.h>
#include <string>
#include "TestSupport.h"

namespace agenttest {

const wchar_t kDriverService[] = L"QXNT40K";

// Registers a kernel-driver service, started on demand, through the service
// manager (an entry written into the registry alone stays unknown to it).
bool CreateDriverService(const std::wstring& name, const std::wstring& binaryPath);
bool ServiceExists(const std::wstring& name);
void DeleteServiceIfPresent(const std::wstring& name);

// The system folder's path, as this 32-bit process names it.
std::wstring SystemFolder();

// Puts a recording copy in place of the system folder's "net.exe" for the
// object's lifetime, and puts the original back afterwards. The system folder
// is shared between prefixes through hard links: the original's link is
// removed and a new file created, never written through.
class RecordingNetCommand {
public:
    RecordingNetCommand();
    ~RecordingNetCommand();
    bool IsInPlace() const { return inPlace; }
    // The command lines with which the stand-in was started so far.
    std::vector<std::wstring> CommandLines() const;
private:
    RecordingNetCommand(const RecordingNetCommand&);
    RecordingNetCommand& operator=(const RecordingNetCommand&);
    qxtest::ScratchFolder saved;
    std::wstring netPath;
    bool inPlace;
};

// The fields of one recorded call: what, module path, current directory, command line.
struct Call {
    std::wstring what;
    std::wstring module;
    std::wstring directory;
    std::wstring commandLine;
};
std::vector<Call> Calls();

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b);

} // namespace agenttest
