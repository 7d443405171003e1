#include "RigScrambledText.h"
#include "suitedata/RaKeyTable.inc"

namespace rig {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendHex(std::string* text, int value)
{
    static const char kDigits[] = "0123456789abcdef";
    text->push_back(kDigits[(value >> 4) & 0xF]);
    text->push_back(kDigits[value & 0xF]);
}

} // namespace

const std::string& RaKeyTable()
{
    static const std::string table(QX_RA_KEY_TABLE);
    return table;
}

unsigned RaScrambleSeed()
{
    return QX_RA_SCRAMBLE_SEED;
}

std::string ScrambleForTest(const std::string& plain, int start, int fillers, int selectorBits)
{
    const std::string& table = RaKeyTable();
    std::string text;
    AppendHex(&text, start);
    // The mask keeps the caller's bits out of the filler count: selectorBits 0xFF with fillers 2
    // gives 0xFC | 2 = 0xFE, and the reader takes 2 from it.
    AppendHex(&text, (selectorBits & 0xFC) | fillers);
    for (int i = 0; i < fillers; ++i)
        AppendHex(&text, 0x5A + i);
    size_t index = start;
    for (unsigned char c : plain) {
        AppendHex(&text, c ^ static_cast<unsigned char>(table[index]));
        index = (index + 1) % table.size();
    }
    return text;
}

bool UnscrambleForTest(const std::string& text, std::string* plain)
{
    // Each failing return comes before the first character is added to plain, so false leaves it
    // empty.
    plain->clear();
    if (text.size() % 2 != 0)
        return false;
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    if (bytes.size() < 2)
        return false;
    size_t fillers = static_cast<unsigned char>(bytes[1]) & 3;
    // The header and filler alone are enough: bytes 05 02 5a 5b give true with an empty plain.
    if (bytes.size() < 2 + fillers)
        return false;
    const std::string& table = RaKeyTable();
    size_t index = static_cast<unsigned char>(bytes[0]);
    for (size_t i = 2 + fillers; i < bytes.size(); ++i) {
        plain->push_back(static_cast<char>(bytes[i] ^ table[index]));
        index = (index + 1) % table.size();
    }
    return true;
}

} // namespace rig
