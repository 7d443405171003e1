/*
 * Loads the print spooler library and fills a table of function pointers from it, all or none. A
 * static list pairs each export name with the member it fills, and Bind runs through that list.
 * Spooler() hands out one binding made on first use, unless ReplaceSpooler has put another in its
 * place.
 */
#include "registry/SpoolerBinding.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/SystemFolder.h"

namespace {

const wchar_t kSpoolerLibrary[] = L"winspool.drv";

// The entry points in binding order, each with the member it fills.
struct SpoolerEntryPoint {
    const char* name;
    const wchar_t* wideName;
    FARPROC SpoolerApi::*member;
};

// The cast lets members of different function types share one table, through which Bind stores
// plain addresses.
#define QX_ENTRY(name, member) { name, L##name, reinterpret_cast<FARPROC SpoolerApi::*>(&SpoolerApi::member) }
const SpoolerEntryPoint kEntryPoints[] = {
    QX_ENTRY("OpenPrinterW", openPrinter),
    QX_ENTRY("ClosePrinter", closePrinter),
    QX_ENTRY("DeletePrinter", deletePrinter),
    QX_ENTRY("EnumPrintersW", enumPrinters),
    QX_ENTRY("EnumPortsW", enumPorts),
    QX_ENTRY("GetPrinterW", getPrinter),
    QX_ENTRY("SetPrinterW", setPrinter),
    QX_ENTRY("DeletePrinterDriverExW", deletePrinterDriverEx),
    QX_ENTRY("XcvDataW", xcvData),
};
#undef QX_ENTRY

// Borrowed, not owned: the binding must live as long as it is set here.
const CSpoolerBinding* g_replacement = NULL;

} // namespace

CSpoolerBinding::CSpoolerBinding() : library(NULL), bound(FALSE)
{
    ZeroMemory(&api, sizeof(api));
    missing[0] = L'\0';
}

CSpoolerBinding::~CSpoolerBinding()
{
    if (library)
        FreeLibrary(library);
}

BOOL CSpoolerBinding::Bind(const wchar_t* fileName)
{
    bound = FALSE;
    ZeroMemory(&api, sizeof(api));
    if (library) {
        FreeLibrary(library);
        library = NULL;
    }
    // Names the library in case the load fails; an entry point's name or an empty text replaces it
    // later.
    BoundedCopy(missing, ArraySize(missing), fileName);
    library = LoadSystemLibrary(fileName);
    if (!library)
        return FALSE;
    for (int i = 0; i < ArraySize(kEntryPoints); ++i) {
        FARPROC address = GetProcAddress(library, kEntryPoints[i].name);
        if (!address) {
            BoundedCopy(missing, ArraySize(missing), kEntryPoints[i].wideName);
            ZeroMemory(&api, sizeof(api));
            FreeLibrary(library);
            library = NULL;
            return FALSE;
        }
        api.*(kEntryPoints[i].member) = address;
    }
    missing[0] = L'\0';
    bound = TRUE;
    return TRUE;
}

// A library loaded by an earlier Bind stays loaded until the next Bind or the destructor.
void CSpoolerBinding::Use(const SpoolerApi& calls)
{
    api = calls;
    missing[0] = L'\0';
    bound = TRUE;
}

const CSpoolerBinding& Spooler()
{
    if (g_replacement)
        return *g_replacement;
    static CSpoolerBinding binding;
    static BOOL tried = FALSE;
    // The flag is set before the bind, so a failed load is not repeated on later calls.
    if (!tried) {
        tried = TRUE;
        binding.Bind(kSpoolerLibrary);
    }
    return binding;
}

void ReplaceSpooler(const CSpoolerBinding* binding)
{
    g_replacement = binding;
}
