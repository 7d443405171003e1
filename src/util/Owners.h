/*
 * Wraps registry keys, kernel handles, search handles, service handles, modules and LocalAlloc
 * blocks, each with the release call its kind needs. Apart from the LocalAlloc owner, the
 * destructors use the same method as an explicit release, which puts the member back to its empty
 * value, so a second release does nothing. Copying is declared private, since two owners of one
 * handle would release it twice.
 */
#pragma once
// Small non-copyable owners for system handles. Each closes what it holds when
// it goes out of scope, so an early return never leaks; Detach hands a handle on.
#include <windows.h>

class CRegKey {
public:
    CRegKey() : key(NULL) {}
    explicit CRegKey(HKEY held) : key(held) {}
    ~CRegKey() { Close(); }
    HKEY Get() const { return key; }
    // For calls that return a key through an out parameter. The held key is closed first, so it is
    // gone even if that call then fails.
    HKEY* Receive() { Close(); return &key; }
    HKEY Detach() { HKEY held = key; key = NULL; return held; }
    void Close()
    {
        if (key) {
            RegCloseKey(key);
            key = NULL;
        }
    }
    BOOL IsOpen() const { return key != NULL; }
private:
    CRegKey(const CRegKey&);
    CRegKey& operator=(const CRegKey&);
    HKEY key;
};

// A kernel handle; both NULL and INVALID_HANDLE_VALUE count as "none".
class CHandleOwner {
public:
    CHandleOwner() : handle(NULL) {}
    explicit CHandleOwner(HANDLE held) : handle(held) {}
    ~CHandleOwner() { Close(); }
    HANDLE Get() const { return handle; }
    HANDLE Detach() { HANDLE held = handle; handle = NULL; return held; }
    // Takes ownership of the new handle after closing the old one, so held must not be the handle
    // already owned.
    void Reset(HANDLE held) { Close(); handle = held; }
    void Close()
    {
        if (IsValid())
            CloseHandle(handle);
        handle = NULL;
    }
    // CreateFile reports failure as INVALID_HANDLE_VALUE, CreateEvent as NULL, so both are tested.
    BOOL IsValid() const { return handle != NULL && handle != INVALID_HANDLE_VALUE; }
private:
    CHandleOwner(const CHandleOwner&);
    CHandleOwner& operator=(const CHandleOwner&);
    HANDLE handle;
};

// Search handles end with FindClose, not CloseHandle. The empty value is INVALID_HANDLE_VALUE
// because FindFirstFile returns that on failure.
class CFindHandle {
public:
    CFindHandle() : handle(INVALID_HANDLE_VALUE) {}
    explicit CFindHandle(HANDLE held) : handle(held) {}
    ~CFindHandle() { Close(); }
    HANDLE Get() const { return handle; }
    BOOL IsValid() const { return handle != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
            handle = INVALID_HANDLE_VALUE;
        }
    }
private:
    CFindHandle(const CFindHandle&);
    CFindHandle& operator=(const CFindHandle&);
    HANDLE handle;
};

class CServiceHandle {
public:
    CServiceHandle() : handle(NULL) {}
    explicit CServiceHandle(SC_HANDLE held) : handle(held) {}
    ~CServiceHandle() { Close(); }
    SC_HANDLE Get() const { return handle; }
    BOOL IsOpen() const { return handle != NULL; }
    void Reset(SC_HANDLE held) { Close(); handle = held; }
    void Close()
    {
        if (handle) {
            CloseServiceHandle(handle);
            handle = NULL;
        }
    }
private:
    CServiceHandle(const CServiceHandle&);
    CServiceHandle& operator=(const CServiceHandle&);
    SC_HANDLE handle;
};

// Gives back one load reference. Function addresses taken from the module must not outlive the
// last reference.
class CLibrary {
public:
    CLibrary() : module(NULL) {}
    explicit CLibrary(HMODULE held) : module(held) {}
    ~CLibrary() { Free(); }
    HMODULE Get() const { return module; }
    BOOL IsLoaded() const { return module != NULL; }
    HMODULE Detach() { HMODULE held = module; module = NULL; return held; }
    void Free()
    {
        if (module) {
            FreeLibrary(module);
            module = NULL;
        }
    }
private:
    CLibrary(const CLibrary&);
    CLibrary& operator=(const CLibrary&);
    HMODULE module;
};

// A heap block from LocalAlloc (token queries and similar).
class CLocalMemory {
public:
    // LPTR gives zero-filled fixed memory, so the handle is itself the pointer. When allocation
    // fails, Get returns NULL and the caller must test for it.
    explicit CLocalMemory(SIZE_T bytes) : block(LocalAlloc(LPTR, bytes)) {}
    ~CLocalMemory() { if (block) LocalFree(block); }
    void* Get() const { return block; }
private:
    CLocalMemory(const CLocalMemory&);
    CLocalMemory& operator=(const CLocalMemory&);
    HLOCAL block;
};

// Takes the array by reference, so the length comes from its type; passing a pointer does not
// compile.
template <typename T, int N>
inline int ArraySize(T (&)[N]) { return N; }
