#pragma once
// The agent's folders in the machine Path (NT family) or in autoexec.bat (9x family).
int RemoveAgentFromSystemPath();
int RemoveAgentFromAutoexec();
