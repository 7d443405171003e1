#pragma once
// Machine state for the agent helpers' tests: the agent's driver service
// name, and a recording stand-in for the system's "net" command.
#include <windows.h>
#include <functional>
#include <string>
#include "TestSupport.h"

namespace agenttest {

const wchar_t kDriverService[] = L"QXNT40K";

using qxtest::CreateDriverService;
using qxtest::DeleteServiceIfPresent;
using qxtest::ServiceExists;
using qxtest::SystemFolder;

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
    // What the stand-in recorded of each start ("net.exe", with ";service=..."
    // when it was asked to probe a service).
    std::vector<std::wstring> Records() const;
    // Makes the stand-in record whether that service exists when it runs.
    bool ProbeService(const std::wstring& name);
private:
    RecordingNetCommand(const RecordingNetCommand&);
    RecordingNetCommand& operator=(const RecordingNetCommand&);
    qxtest::ScratchFolder saved;
    std::wstring netPath;
    std::wstring settingsPath;
    bool inPlace;
};

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b);


} // namespace agenttest
