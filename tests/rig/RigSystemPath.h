#pragma once
// The suite's traces in the search path: the machine Path value, and
// autoexec.bat on the 9x family.
#include <string>

namespace rig {

// The agent's two entries, ";"-separated, as the rig puts them into the Path.
std::wstring AgentPathEntries();
// A canary entry that begins with the suite folder's text.
std::wstring ToolsPathEntry();

bool WriteMachinePath(unsigned long type, const std::wstring& value);
std::wstring ReadMachinePath(unsigned long* type);

// autoexec.bat in the system drive's root, and a content with the agent's
// "set path" line between lines that must stay.
std::wstring AutoexecPath();
std::string AutoexecWithAgentLine();
bool InstallAutoexec(const std::string& content);

} // namespace rig
