#pragma once
// The test side's own reading and writing of the remote-access store's
// scrambled text, independent of the program's: two lower-case hexadecimal
// digits per byte; byte 0 the start index into the shared key table, byte 1
// the filler count in its two low bits, the filler, then each character XOR
// the key-table character at the running index.
#include <string>

namespace rig {

// The key table (992 characters), from the same settings file the program embeds.
const std::string& RaKeyTable();

// The fixed seed of the scrambler's generator, from the same settings file.
unsigned RaScrambleSeed();

// Scrambles plain with the given start index (0-255), filler count (0-3)
// and selector bits (the high six bits of byte 1).
std::string ScrambleForTest(const std::string& plain, int start, int fillers, int selectorBits = 0);

// Reads a scrambled text back. false when it is not well formed (odd length,
// a non-hexadecimal or upper-case digit, or shorter than its header and filler).
bool UnscrambleForTest(const std::string& text, std::string* plain);

} // namespace rig
