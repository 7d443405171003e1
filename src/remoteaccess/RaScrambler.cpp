#include "remoteaccess/RaScrambler.h"
#include "suitedata/RaKeyTable.h"
#include <stdio.h>
#include <string.h>

namespace {

const int kHeaderBytes = 2;
const int kMaxScrambledBytes = kScrambledMaxChars / 2;   // 254: header, filler and text

// The C runtime's linear congruential generator, kept apart from rand() so
// that scrambling neither depends on nor disturbs the runtime's own state.
class CScrambleRandom {
public:
    explicit CScrambleRandom(DWORD seed) : state(seed) {}
    int Next()
    {
        // The unsigned arithmetic wraps at 32 bits, as the generator needs. State 1 becomes
        // 2745024, whose upper half gives 41.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
private:
    DWORD state;
};

// Parses up to two characters as scanf's "%X" does; an unparsable pair gives 0.
unsigned int ParsePair(const char* pair, int length)
{
    char text[3];
    // length must be 1 or 2: text holds two characters and the terminator.
    memcpy(text, pair, length);
    text[length] = '\0';
    unsigned int value = 0;
    if (sscanf(text, "%X", &value) != 1)
        return 0;
    return value;
}

BOOL IsDroppedCharacter(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void AppendByte(char* output, int* length, unsigned int value)
{
    static const char kDigits[] = "0123456789abcdef";
    output[(*length)++] = kDigits[(value >> 4) & 0xF];
    output[(*length)++] = kDigits[value & 0xF];
    output[*length] = '\0';
}

} // namespace

int UnscrambleText(const char* scrambled, char* output, int capacity)
{
    if (!output || capacity < 1)
        return 0;
    output[0] = '\0';
    if (!scrambled)
        return 0;
    int length = lstrlenA(scrambled);
    if (length < 2 * kHeaderBytes)
        return 0;
    // "%X" accepts a sign, so "-F" reads as 0xFFFFFFF1: the modulo of that
    // unsigned value keeps the index inside the table (a signed one stays negative).
    int index = static_cast<int>(ParsePair(scrambled, 2) % kRaKeyTableLength);
    unsigned int selector = ParsePair(scrambled + 2, 2);
    int position = 2 * kHeaderBytes + 2 * static_cast<int>(selector & 3);
    if (position >= length)
        return 0;
    int count = 0;
    int written = 0;
    while (position < length && count < capacity - 1) {
        int pairLength = length - position >= 2 ? 2 : 1;
        unsigned int value = ParsePair(scrambled + position, pairLength);
        position += pairLength;
        char plain = static_cast<char>(value ^ static_cast<unsigned char>(g_raKeyTable[index]));
        if (!IsDroppedCharacter(plain))
            output[written++] = plain;
        ++count;
        index = (index + 1) % kRaKeyTableLength;
    }
    output[written] = '\0';
    return count;
}

void ScrambleText(const char* plain, char* output)
{
    if (!output)
        return;
    output[0] = '\0';
    CScrambleRandom random(g_raScrambleSeed);
    int length = 0;
    int r = random.Next();
    int index = r & 255;
    int fillers = r & 3;
    AppendByte(output, &length, static_cast<unsigned int>(index));
    // The mask 252 clears the two low bits for the filler count: 171 with 2 fillers gives 168 | 2
    // = 170.
    AppendByte(output, &length, static_cast<unsigned int>((random.Next() & 252) | fillers));
    for (int i = 0; i < fillers; ++i)
        AppendByte(output, &length, static_cast<unsigned int>(random.Next() & 255));
    // A NULL plain leaves just header and filler, which UnscrambleText turns into an empty text.
    if (!plain)
        return;
    // With 3 fillers, 249 characters fit: 2 + 3 + 249 = 254 bytes, or 508 digits.
    int room = kMaxScrambledBytes - kHeaderBytes - fillers;
    for (int i = 0; plain[i] && i < room; ++i) {
        unsigned int value = static_cast<unsigned char>(plain[i]) ^ static_cast<unsigned char>(g_raKeyTable[index]);
        AppendByte(output, &length, value);
        index = (index + 1) % kRaKeyTableLength;
    }
}
