#pragma once
// The remote-access agent's status log "xstatus.log": a 4-byte little-endian
// record count N followed by N records of 174 bytes. The records' content is
// the agent's; the uninstaller only carries them over. A record whose first
// 16-bit word is 0 is empty and ends the list when the log is written.
//
// The log lives in the process's current folder, a place that another user
// may have prepared: it is read and written only as a plain file of its own
// (no link, no second hard link), held from its reading to its writing, and
// created only where no entry of that name is.
#include <windows.h>
#include "filesystem/HeldFolder.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"

const DWORD kStatusRecordBytes = 174;
const DWORD kStatusRecordCapacity = 200;

struct StatusRecord {
    BYTE bytes[kStatusRecordBytes];
};

// The log's file name, completed from the process's current folder.
extern const wchar_t kStatusLogFileName[];

// kStatusRecordCapacity zeroed records on the heap; NULL when there is no memory.
StatusRecord* AllocateStatusRecords();
void FreeStatusRecords(StatusRecord* records);

// What is known of an existing file of the log's name once it is open.
struct StatusLogFacts {
    BOOL reachedThroughLink;   // the file or a folder of its path is a link, as the path tells
    DWORD attributes;          // of the opened file itself (FILE_FLAG_OPEN_REPARSE_POINT)
    BOOL tagKnown;             // tag could be read
    DWORD tag;                 // its reparse tag
    DWORD links;               // its number of hard links
    ULONGLONG size;
    BOOL countRead;            // the file holds the 4-byte count
    DWORD storedCount;
};

// NULL when the file is the agent's log and may be read and written back;
// otherwise the rule that leaves it alone: a link (see CountsAsLink), a file
// that has other hard links, or a file that is not such a log (its size is
// not that of its count's records).
RemovalRule StatusLogRefusal(const StatusLogFacts& facts);

// The log as the host record uses it.
class CStatusLogFile {
public:
    CStatusLogFile();

    // Loads the last kStatusRecordCapacity records of the log fileName
    // (completed from the current folder) into records and their number into
    // *count (0 when nothing is loaded). Returns TRUE when the log will be
    // written back: it is absent, or it is the agent's log, now held open
    // without sharing its writing or its deletion. Its folder is held as well,
    // so that it cannot be swapped for a link until Close. Any other file of
    // that name, or a path through a link, is left alone: FALSE, and the
    // removal log says why.
    BOOL Load(const wchar_t* fileName, StatusRecord* records, DWORD* count);

    // Writes the log anew, through the file held since Load, or into a new
    // file where none was at Load (never where an entry of that name has
    // appeared since): the records in order, up to count or the first empty
    // one, and their number. Nothing after a Load that returned FALSE.
    void Save(const StatusRecord* records, DWORD count);

    // Lets the file and its folder go.
    void Close();

private:
    CStatusLogFile(const CStatusLogFile&);
    CStatusLogFile& operator=(const CStatusLogFile&);
    void Refuse(RemovalRule rule);

    wchar_t path[MAX_PATH];
    CHeldFolder folder;
    CHandleOwner file;
    BOOL writable;
    BOOL createOnSave;
};
