#include "util/TextSet.h"

namespace {

const int kFirstCapacity = 64;
// Keys of texts up to a path's length are made on the stack.
const DWORD kKeyBufferBytes = 2048;

// FNV-1a over the key's bytes.
DWORD HashBytes(const BYTE* bytes, DWORD count)
{
    DWORD hash = 2166136261u;
    for (DWORD i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

void Release(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

// The comparison key of text: in buffer when it fits there, else in a heap
// block. NULL when it cannot be made.
BYTE* MakeKey(TextComparison comparison, const wchar_t* text, BYTE* buffer, DWORD bufferBytes, DWORD* keyBytes)
{
    if (comparison == TextCaseAscii) {
        DWORD bytes = (lstrlenW(text) + 1) * sizeof(wchar_t);
        wchar_t* key = reinterpret_cast<wchar_t*>(
            bytes <= bufferBytes ? buffer : static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes)));
        if (!key)
            return NULL;
        for (DWORD i = 0; i < bytes / sizeof(wchar_t); ++i)
            key[i] = (text[i] >= L'a' && text[i] <= L'z') ? static_cast<wchar_t>(text[i] - L'a' + L'A') : text[i];
        *keyBytes = bytes;
        return reinterpret_cast<BYTE*>(key);
    }
    // Sort keys compare byte for byte as CompareStringW compares their texts,
    // and lstrcmpiW is CompareStringW in the thread locale, ignoring case.
    LCID locale = GetThreadLocale();
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    int bytes = LCMapStringW(locale, flags, text, -1, reinterpret_cast<LPWSTR>(buffer), bufferBytes);
    if (bytes > 0) {
        *keyBytes = bytes;
        return buffer;
    }
    bytes = LCMapStringW(locale, flags, text, -1, NULL, 0);
    if (bytes <= 0)
        return NULL;
    BYTE* key = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (!key)
        return NULL;
    if (LCMapStringW(locale, flags, text, -1, reinterpret_cast<LPWSTR>(key), bytes) != bytes) {
        Release(key);
        return NULL;
    }
    *keyBytes = bytes;
    return key;
}

// A text's key with its hash, made on the stack when it fits.
class CTextKey {
public:
    CTextKey(TextComparison comparison, const wchar_t* text) : length(0), hash(0)
    {
        bytes = MakeKey(comparison, text, stack, sizeof(stack), &length);
        if (bytes)
            hash = HashBytes(bytes, length);
    }
    ~CTextKey()
    {
        if (bytes != stack)
            Release(bytes);
    }
    // The key in a heap block of its own, for a slot to keep; NULL when out of memory.
    BYTE* Detach()
    {
        BYTE* kept = bytes;
        if (bytes == stack) {
            kept = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, length));
            if (!kept)
                return NULL;
            memcpy(kept, stack, length);
        }
        bytes = NULL;
        return kept;
    }

    BYTE* bytes;            // NULL when the key could not be made
    DWORD length;
    DWORD hash;

private:
    CTextKey(const CTextKey&);
    CTextKey& operator=(const CTextKey&);
    BYTE stack[kKeyBufferBytes];
};

} // namespace

CTextSet::CTextSet(TextComparison comparison) : comparison(comparison), slots(NULL), capacity(0), count(0) {}

CTextSet::~CTextSet()
{
    Clear();
}

void CTextSet::Clear()
{
    for (int i = 0; i < capacity; ++i)
        Release(slots[i].key);
    Release(slots);
    slots = NULL;
    capacity = 0;
    count = 0;
}

CTextSet::Slot* CTextSet::Find(const BYTE* key, DWORD keyBytes, DWORD hash) const
{
    DWORD mask = static_cast<DWORD>(capacity - 1);
    for (DWORD index = hash & mask;; index = (index + 1) & mask) {
        Slot* slot = &slots[index];
        if (!slot->key)
            return slot;
        if (slot->hash == hash && slot->keyBytes == keyBytes && memcmp(slot->key, key, keyBytes) == 0)
            return slot;
    }
}

BOOL CTextSet::Grow()
{
    int grown = capacity ? capacity * 2 : kFirstCapacity;
    if (grown <= capacity)
        return FALSE;
    Slot* fresh = static_cast<Slot*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, grown * sizeof(Slot)));
    if (!fresh)
        return FALSE;
    Slot* old = slots;
    int oldCapacity = capacity;
    slots = fresh;
    capacity = grown;
    for (int i = 0; i < oldCapacity; ++i) {
        if (old[i].key)
            *Find(old[i].key, old[i].keyBytes, old[i].hash) = old[i];
    }
    Release(old);
    return TRUE;
}

BOOL CTextSet::Add(const wchar_t* text, int* number)
{
    if (number)
        *number = -1;
    if (!text)
        return FALSE;
    // Kept at most half full, so that probe runs stay short.
    if ((count + 1) * 2 > capacity && !Grow())
        return FALSE;
    CTextKey key(comparison, text);
    if (!key.bytes)
        return FALSE;
    Slot* slot = Find(key.bytes, key.length, key.hash);
    if (!slot->key) {
        BYTE* kept = key.Detach();
        if (!kept)
            return FALSE;
        slot->hash = key.hash;
        slot->keyBytes = key.length;
        slot->key = kept;
        slot->number = count++;
    }
    if (number)
        *number = slot->number;
    return TRUE;
}

BOOL CTextSet::Lookup(const wchar_t* text, int* number) const
{
    *number = -1;
    if (!text)
        return FALSE;
    if (count == 0)
        return TRUE;
    CTextKey key(comparison, text);
    if (!key.bytes)
        return FALSE;
    const Slot* slot = Find(key.bytes, key.length, key.hash);
    if (slot->key)
        *number = slot->number;
    return TRUE;
}

BOOL CTextSet::Contains(const wchar_t* text, BOOL* member) const
{
    int number = -1;
    BOOL answered = Lookup(text, &number);
    *member = number >= 0;
    return answered;
}

int CTextSet::NumberOf(const wchar_t* text) const
{
    int number = -1;
    Lookup(text, &number);
    return number;
}
