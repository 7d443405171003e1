// Rig part "agent": the remote-access agent's install folders with recording
// copies under the names of its programs and COM servers, so that a run can
// show which of them were asked to unregister, with what and from where.
//
//   Zenqo\319        the agent's folder (also its install record's folder):
//                    "RaPanel.exe", "ZnqPrintSpooler.exe", "qxasuicom.dll",
//                    "raFBDoer.dll", "raFBDoerps.dll" and a settings file
//   Zenqo\Zenqo\319  an older agent folder without the panel: "qxasuicom.dll"
//                    and a settings file
//
// The programs record their command line and current folder, the DLLs the
// call of "DllUnregisterServer" (Software\QxTest\Calls). The panel's launch
// ends the agent's unregistrations for the rest of the run, so a folder
// handled after the one with the panel records nothing.
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"agent";

struct AgentFile {
    const wchar_t* folder;      // below the suite folder
    const wchar_t* name;
    const wchar_t* copyOf;      // a test helper, or NULL for a small text file
};

const AgentFile kFiles[] = {
    {L"319", L"RaPanel.exe", L"recordingexe.exe"},
    {L"319", L"ZnqPrintSpooler.exe", L"recordingexe.exe"},
    {L"319", L"qxasuicom.dll", L"recordingdll.dll"},
    {L"319", L"raFBDoer.dll", L"recordingdll.dll"},
    {L"319", L"raFBDoerps.dll", L"recordingdll.dll"},
    {L"319", L"raagent.ini", NULL},
    {L"Zenqo\\319", L"qxasuicom.dll", L"recordingdll.dll"},
    {L"Zenqo\\319", L"raagent.ini", NULL},
};

std::wstring PathOf(const AgentFile& file)
{
    return SuiteFolder() + L"\\" + file.folder + L"\\" + file.name;
}

bool InstallAgent()
{
    using namespace qxtest;
    bool ok = true;
    for (size_t i = 0; i < sizeof(kFiles) / sizeof(kFiles[0]); ++i) {
        const AgentFile& file = kFiles[i];
        if (file.copyOf)
            ok = CopyFileTo(TestFiles() + L"\\" + file.copyOf, PathOf(file)) && ok;
        else
            ok = WriteTextFile(PathOf(file), "[agent]\r\nHost=0\r\n") && ok;
    }
    return ok;
}

void InventoryAgent(std::vector<Trace>* traces)
{
    for (size_t i = 0; i < sizeof(kFiles) / sizeof(kFiles[0]); ++i)
        AddFileTrace(traces, kPart, PathOf(kFiles[i]));
}

} // namespace

extern const RigPart kAgentPart = {kPart, InstallAgent, InventoryAgent};

} // namespace rig
