#pragma once
// "/D": waits for a process, deletes a file and its empty brand folders.
void DeleteAfterExit(const wchar_t* commandLine);
