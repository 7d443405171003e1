#pragma once
// Owner of one heap copy of a narrow text. The copy is wiped before it is
// freed, because the texts held here are URLs that carry tokens.
#include <windows.h>

class CQXCharStr {
public:
    CQXCharStr() : text(NULL), length(0) {}
    virtual ~CQXCharStr() { Clear(); }

    // Copies source; NULL is the same as Clear(). When the copy cannot be
    // allocated the previous text stays. Returns FALSE then.
    BOOL Set(const char* source);
    void Clear();

    const char* Text() const { return text; }
    DWORD Length() const { return length; }

private:
    CQXCharStr(const CQXCharStr&);
    CQXCharStr& operator=(const CQXCharStr&);
    char* text;
    DWORD length;
};
