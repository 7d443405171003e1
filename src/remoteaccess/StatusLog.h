#pragma once
// The remote-access agent's status log "xstatus.log": a 4-byte little-endian
// record count N followed by N records of 174 bytes. The records' content is
// the agent's; the uninstaller only carries them over. A record whose first
// 16-bit word is 0 is empty and ends the list when the log is written.
#include <windows.h>

const DWORD kStatusRecordBytes = 174;
const DWORD kStatusRecordCapacity = 200;

struct StatusRecord {
    BYTE bytes[kStatusRecordBytes];
};

// The log's file name, opened in the process's current folder.
extern const char kStatusLogFileName[];

// kStatusRecordCapacity zeroed records on the heap; NULL when there is no memory.
StatusRecord* AllocateStatusRecords();
void FreeStatusRecords(StatusRecord* records);

// Loads the last kStatusRecordCapacity records of the log into records and
// their number into *count (0 when nothing could be read). Returns TRUE when
// the log may be written back: the file is absent, or its size is exactly
// that of its count's records. Any other file of that name is left alone.
BOOL ReadStatusLogFile(const char* fileName, StatusRecord* records, DWORD* count);

// Writes the log anew: the records in order, up to count or the first empty
// one, and their number.
void WriteStatusLogFile(const char* fileName, const StatusRecord* records, DWORD count);
