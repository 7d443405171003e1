#pragma once
// The scrambled text of the remote-access store's passwords and tokens, as
// the agent and the web service write and read it. All characters are
// lower-case hexadecimal digits, two per byte:
//   byte 0          start index into the key table (0-255)
//   byte 1          its two low bits give the number n of filler bytes (0-3)
//   n bytes         filler
//   one byte per plain character: the character XOR the key-table character
//   at the running index, which starts at byte 0 and advances by one per
//   character, wrapping at the table's end.
#include <windows.h>

// Longest scrambled text ScrambleText writes, and the buffer that holds it.
const int kScrambledMaxChars = 508;
const int kScrambledBufferChars = kScrambledMaxChars + 1;

// Unscrambles into output (capacity bytes, terminator included). White space
// and zero characters are dropped from the output but still counted; at most
// capacity - 1 characters are counted. A text shorter than its header gives
// an empty output. Returns the number of characters counted.
int UnscrambleText(const char* scrambled, char* output, int capacity);

// Scrambles plain into output (kScrambledBufferChars). The generator starts
// from the same seed every time, so equal texts give equal results. At most
// 252 - n plain characters are scrambled; the rest of a longer text is dropped.
void ScrambleText(const char* plain, char* output);
