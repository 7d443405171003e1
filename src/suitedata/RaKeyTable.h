#pragma once
// The remote-access scrambler's deployment settings: its key table and the
// fixed seed of its random generator. The agent and the remote-access web
// service scramble and unscramble with the same table. Both come from
// suitedata/RaKeyTable.txt, which the build embeds.
#include <windows.h>

// Number of characters in the key table.
const int kRaKeyTableLength = 992;

// The key table: kRaKeyTableLength printable characters (and a terminator).
extern const char g_raKeyTable[];

// The seed with which every scrambling starts, so that equal inputs give equal outputs.
extern const DWORD g_raScrambleSeed;
