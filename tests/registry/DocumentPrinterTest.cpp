// The document printer's removal against the real spooler: which of printer,
// driver and port go when other printers share them, the default-printer
// repair per Windows family, and the port monitors' delete requests.
// Wine has no Standard TCP/IP monitor, no printer connections and no level-5
// SetPrinter, and its spooler's calls do not fail on demand: those branches
// are shown through the calls they make, with stand-ins for some of the
// spooler's functions in the program's binding.
#include <gtest/gtest.h>
#include "LogCapture.h"
#include "BroadcastWatch.h"
#include "RigSpooler.h"
#include "TestSupport.h"
#include "registry/DocumentPrinter.h"
#include "registry/SpoolerBinding.h"
#include "util/RemovalLog.h"
#include <winspool.h>
#include <algorithm>

using namespace qxtest;
using namespace rig;

namespace {

class DocumentPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        CleanUp();
        ASSERT_TRUE(AddDriver(kCanaryDriver));
    }
    void TearDown() override { CleanUp(); }

    void InstallDocumentPrinter()
    {
        ASSERT_TRUE(AddDriver(kDocumentPrinter));
        ASSERT_TRUE(AddLocalPort(kDocumentPrinterPort));
        ASSERT_TRUE(AddPrinterOn(kDocumentPrinter, kDocumentPrinterPort, kDocumentPrinter));
    }

    static void CleanUp()
    {
        const wchar_t* printers[] = {kDocumentPrinter, kCanaryPrinterA, kCanaryPrinterB};
        for (const wchar_t* printer : printers)
            DeletePrinterIfPresent(printer);
        DeleteDriverIfPresent(kDocumentPrinter);
        DeleteDriverIfPresent(kDocumentPrinter, L"Windows x64");
        DeleteDriverIfPresent(kCanaryDriver);
        DeletePortIfPresent(kDocumentPrinterPort);
        SetDefaultPrinterDevice(L"");
    }
};

// What else the spooler holds, and what must go or stay.
struct SharingCase {
    const char* name;
    bool documentPrinter;           // the printer itself is installed
    const wchar_t* otherDriver;     // a canary printer on this driver ...
    const wchar_t* otherPort;       // ... and this port (NULL: no canary printer)
    bool driverGoes;
    bool portGoes;
};

const SharingCase kSharingCases[] = {
    {"PrinterAlone", true, NULL, NULL, true, true},
    {"OtherPrinterOnTheDriver", true, L"Zenqo Document Loader", L"FILE:", false, true},
    {"OtherPrinterOnTheDriverInOtherCase", true, L"ZENQO DOCUMENT LOADER", L"FILE:", false, true},
    {"OtherPrinterOnThePortInOtherCase", true, kCanaryDriver, L"zenqo document loader port", true, false},
    {"OtherPrinterPooledOnThePort", true, kCanaryDriver, L"FILE:,Zenqo Document Loader Port", true, false},
    {"UnrelatedPrinter", true, kCanaryDriver, L"FILE:", true, true},
    {"PrinterAlreadyGone", false, NULL, NULL, true, true},
};

class PrinterSharing : public DocumentPrinter, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(PrinterSharing, DriverAndPortGoOnlyWhenNoOtherPrinterUsesThem)
{
    const SharingCase& c = GetParam();
    InstallDocumentPrinter();
    if (!c.documentPrinter)
        DeletePrinterIfPresent(kDocumentPrinter);
    if (c.otherDriver)
        ASSERT_TRUE(AddPrinterOn(kCanaryPrinterA, c.otherPort, c.otherDriver));

    RemoveDocumentPrinterOn(kDocumentPrinter, PrinterFamilyVista);

    EXPECT_FALSE(PrinterExists(kDocumentPrinter));
    EXPECT_EQ(!c.driverGoes, DriverExists(kDocumentPrinter));
    EXPECT_EQ(!c.portGoes, PortExists(kDocumentPrinterPort));
    EXPECT_TRUE(DriverExists(kCanaryDriver));
    if (c.otherDriver)
        EXPECT_TRUE(PrinterExists(kCanaryPrinterA));
    EXPECT_TRUE(PortExists(L"FILE:"));
}

INSTANTIATE_TEST_SUITE_P(Spooler, PrinterSharing, ::testing::ValuesIn(kSharingCases),
                         [](const ::testing::TestParamInfo<SharingCase>& info) { return info.param.name; });

TEST_F(DocumentPrinter, DriverGoesFromTheX64EnvironmentToo)
{
    InstallDocumentPrinter();
    ASSERT_TRUE(AddDriver(kDocumentPrinter, L"Windows x64"));
    ASSERT_TRUE(DriverExists(kDocumentPrinter, L"Windows x64"));
    RemoveDocumentPrinterOn(kDocumentPrinter, PrinterFamilyVista);
    EXPECT_FALSE(DriverExists(kDocumentPrinter));
    EXPECT_FALSE(DriverExists(kDocumentPrinter, L"Windows x64"));
}

// The default printer afterwards, per family, with two local canary printers.
struct DefaultCase {
    const char* name;
    PrinterFamily family;
    bool documentPrinterDefault;
    bool newDefaultWritten;     // else the device entry is what it was (or what the spooler left)
};

const DefaultCase kDefaultCases[] = {
    {"XpDefaultGoesToTheFirstLocalPrinter", PrinterFamilyNt, true, true},
    {"XpOtherDefaultStays", PrinterFamilyNt, false, false},
    {"Windows7WritesNoDefault", PrinterFamilyVista, true, false},
};

class DefaultPrinter : public DocumentPrinter, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultPrinter, IsRepairedOnlyBeforeVistaAndOnlyWhenItWent)
{
    const DefaultCase& c = GetParam();
    InstallDocumentPrinter();
    ASSERT_TRUE(AddPrinterOn(kCanaryPrinterA, L"FILE:", kCanaryDriver));
    ASSERT_TRUE(AddPrinterOn(kCanaryPrinterB, L"LPT1:", kCanaryDriver));
    std::wstring before = c.documentPrinterDefault ? std::wstring(kDocumentPrinter) + L",winspool," + kDocumentPrinterPort
                                                   : std::wstring(kCanaryPrinterB) + L",winspool,LPT1:";
    ASSERT_TRUE(SetDefaultPrinterDevice(before));
    EXPECT_EQ(c.documentPrinterDefault, IsDocumentPrinterDefault(PrinterFamilyNt) != FALSE);
    BroadcastWatch watch;
    ASSERT_TRUE(watch.IsReady());

    RemoveDocumentPrinterOn(kDocumentPrinter, c.family);

    // The running programs hear of the default the program wrote.
    std::vector<std::wstring> heard = watch.Texts();
    EXPECT_EQ(c.newDefaultWritten, std::find(heard.begin(), heard.end(), L"windows") != heard.end());

    ASSERT_FALSE(PrinterExists(kDocumentPrinter));
    std::wstring device = DefaultPrinterDevice();
    if (c.newDefaultWritten) {
        std::wstring first = FirstPrinterListed(PRINTER_ENUM_LOCAL);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first + L",winspool," + PortOfPrinter(first), device);
    } else if (c.documentPrinterDefault) {
        // The spooler picks a new default itself (Wine's writes its own driver
        // name, not "winspool"); the program writes nothing.
        EXPECT_EQ(std::wstring::npos, device.find(L",winspool,")) << device;
    } else {
        EXPECT_EQ(before, device);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, DefaultPrinter, ::testing::ValuesIn(kDefaultCases),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) { return info.param.name; });

// The replacement's choice, watched through the calls it makes: Wine has no
// printer connections to list.
struct Listing {
    const wchar_t* connection;      // first connection ("" none)
    const wchar_t* local;           // first local printer ("" none)
};
Listing g_listing;
std::wstring g_exceptSeen;
std::wstring g_madeDefault;

BOOL FakeFirstPrinter(DWORD flags, const wchar_t* except, wchar_t* name, int capacity)
{
    g_exceptSeen = except ? except : L"";
    const wchar_t* found = flags == PRINTER_ENUM_CONNECTIONS ? g_listing.connection : g_listing.local;
    lstrcpynW(name, found, capacity);
    return found[0] != L'\0';
}

BOOL RecordMakeDefault(const wchar_t* name, PrinterFamily, SetPrinterCall)
{
    g_madeDefault = name;
    return TRUE;
}

TEST(DefaultPrinterChoice, ConnectionFirstThenLocalPrinterNeverTheRemovedOne)
{
    struct ChoiceCase {
        Listing listing;
        const wchar_t* chosen;      // "" when none is made default
    } cases[] = {
        {{L"\\\\server\\Hall Printer", L"Qx Canary Printer A"}, L"\\\\server\\Hall Printer"},
        {{L"", L"Qx Canary Printer A"}, L"Qx Canary Printer A"},
        {{L"", L""}, L""},
    };
    for (const ChoiceCase& c : cases) {
        g_listing = c.listing;
        g_madeDefault.clear();
        BOOL made = ReplaceDefaultPrinter(kDocumentPrinter, PrinterFamilyNt, FakeFirstPrinter, RecordMakeDefault);
        EXPECT_EQ(c.chosen[0] != L'\0', made != FALSE);
        EXPECT_EQ(std::wstring(c.chosen), g_madeDefault);
        EXPECT_EQ(std::wstring(kDocumentPrinter), g_exceptSeen);
    }
}

TEST_F(DocumentPrinter, FirstPrinterSkipsTheRemovedPrinterInAnyCase)
{
    InstallDocumentPrinter();
    ASSERT_TRUE(AddPrinterOn(kCanaryPrinterA, L"FILE:", kCanaryDriver));
    wchar_t name[260];
    ASSERT_TRUE(GetFirstPrinterName(PRINTER_ENUM_LOCAL, L"ZENQO DOCUMENT LOADER", name, 260));
    EXPECT_STREQ(kCanaryPrinterA, name);
    DeletePrinterIfPresent(kCanaryPrinterA);
    EXPECT_FALSE(GetFirstPrinterName(PRINTER_ENUM_LOCAL, kDocumentPrinter, name, 260));
}

// The 9x family marks the new default in the printer's level-5 record.
struct SetPrinterSeen {
    int calls;
    DWORD level;
    DWORD command;
    DWORD attributes;
    std::wstring printer;
} g_setPrinter;

BOOL WINAPI RecordSetPrinter(HANDLE, DWORD level, LPBYTE info, DWORD command)
{
    ++g_setPrinter.calls;
    g_setPrinter.level = level;
    g_setPrinter.command = command;
    const PRINTER_INFO_5W* record = reinterpret_cast<const PRINTER_INFO_5W*>(info);
    g_setPrinter.attributes = record->Attributes;
    g_setPrinter.printer = record->pPrinterName ? record->pPrinterName : L"";
    return TRUE;
}

TEST_F(DocumentPrinter, Windows9xMarksTheLevel5RecordAsDefault)
{
    ASSERT_TRUE(AddPrinterOn(kCanaryPrinterA, L"FILE:", kCanaryDriver));
    g_setPrinter = SetPrinterSeen();
    EXPECT_TRUE(MakeDefaultPrinter(kCanaryPrinterA, PrinterFamily9x, RecordSetPrinter));
    EXPECT_EQ(1, g_setPrinter.calls);
    EXPECT_EQ(5u, g_setPrinter.level);
    EXPECT_EQ(0u, g_setPrinter.command);
    EXPECT_TRUE(g_setPrinter.attributes & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_EQ(std::wstring(kCanaryPrinterA), g_setPrinter.printer);
    // The NT family writes win.ini and leaves the record alone.
    g_setPrinter = SetPrinterSeen();
    EXPECT_TRUE(MakeDefaultPrinter(kCanaryPrinterA, PrinterFamilyNt, RecordSetPrinter));
    EXPECT_EQ(0, g_setPrinter.calls);
    EXPECT_EQ(std::wstring(kCanaryPrinterA) + L",winspool,FILE:", DefaultPrinterDevice());
    EXPECT_FALSE(MakeDefaultPrinter(L"Qx No Such Printer", PrinterFamilyNt));
}

// ---- stand-ins for some of the spooler's calls -----------------------------------

// Puts a binding in the program's place for the life of the object: the
// spooler's own functions, with those that change replaced.
class SpoolerStandIns {
public:
    template <typename Change>
    explicit SpoolerStandIns(Change change)
    {
        const SpoolerApi* real = Spooler().Api();
        EXPECT_TRUE(real != NULL);
        SpoolerApi calls = real ? *real : SpoolerApi();
        change(&calls);
        binding.Use(calls);
        ReplaceSpooler(&binding);
    }
    ~SpoolerStandIns() { ReplaceSpooler(NULL); }
private:
    CSpoolerBinding binding;
};

BOOL WINAPI RefuseDeletePrinter(HANDLE)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI RefuseEnumPrinters(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned)
{
    *needed = 0;
    *returned = 0;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// A printer that cannot be deleted is still the default: nothing is
// repaired, and its driver and port stay with it.
TEST_F(DocumentPrinter, PrinterThatCouldNotBeDeletedStaysTheDefault)
{
    InstallDocumentPrinter();
    ASSERT_TRUE(AddPrinterOn(kCanaryPrinterA, L"FILE:", kCanaryDriver));
    std::wstring before = std::wstring(kDocumentPrinter) + L",winspool," + kDocumentPrinterPort;
    ASSERT_TRUE(SetDefaultPrinterDevice(before));
    {
        SpoolerStandIns refusing([](SpoolerApi* calls) { calls->deletePrinter = RefuseDeletePrinter; });
        RemoveDocumentPrinterOn(kDocumentPrinter, PrinterFamilyNt);
    }
    EXPECT_TRUE(PrinterExists(kDocumentPrinter));
    EXPECT_EQ(before, DefaultPrinterDevice());
    EXPECT_TRUE(DriverExists(kDocumentPrinter));
    EXPECT_TRUE(PortExists(kDocumentPrinterPort));
}

// A printer list that cannot be read says nothing about who uses the driver
// and the port: both stay.
TEST_F(DocumentPrinter, DriverAndPortStayWhenThePrintersCannotBeListed)
{
    InstallDocumentPrinter();
    {
        SpoolerStandIns refusing([](SpoolerApi* calls) { calls->enumPrinters = RefuseEnumPrinters; });
        EXPECT_FALSE(NoPrinterUsesDriver(kDocumentPrinter));
        EXPECT_FALSE(NoPrinterUsesPort(kDocumentPrinterPort));
        RemoveDocumentPrinterOn(kDocumentPrinter, PrinterFamilyVista);
    }
    EXPECT_FALSE(PrinterExists(kDocumentPrinter));
    EXPECT_TRUE(DriverExists(kDocumentPrinter));
    EXPECT_TRUE(PortExists(kDocumentPrinterPort));
}

// Which monitor a port's deletion goes through, and the bytes it receives:
// the port list names the port's monitor, the Xcv calls are recorded.
const wchar_t* g_listedMonitor = NULL;      // NULL: the port is not listed
struct XcvSeen {
    std::wstring opened;
    ACCESS_MASK access;
    std::wstring command;
    std::vector<BYTE> input;
} g_xcv;
HANDLE const kXcvHandle = reinterpret_cast<HANDLE>(0x5150);

BOOL WINAPI ListOnePort(LPWSTR, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed, LPDWORD returned)
{
    const wchar_t* port = g_listedMonitor ? kDocumentPrinterPort : L"LPT1:";
    const wchar_t* monitor = g_listedMonitor ? g_listedMonitor : L"Local Port";
    DWORD portBytes = (lstrlenW(port) + 1) * sizeof(wchar_t);
    DWORD size = sizeof(PORT_INFO_2W) + portBytes + (lstrlenW(monitor) + 1) * sizeof(wchar_t);
    *needed = size;
    *returned = 0;
    if (level != 2 || !buffer || bytes < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    PORT_INFO_2W* info = reinterpret_cast<PORT_INFO_2W*>(buffer);
    ZeroMemory(info, sizeof(*info));
    info->pPortName = reinterpret_cast<LPWSTR>(info + 1);
    lstrcpyW(info->pPortName, port);
    info->pMonitorName = reinterpret_cast<LPWSTR>(buffer + sizeof(PORT_INFO_2W) + portBytes);
    lstrcpyW(info->pMonitorName, monitor);
    *returned = 1;
    return TRUE;
}

BOOL WINAPI OpenXcv(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults)
{
    g_xcv.opened = name ? name : L"";
    g_xcv.access = defaults ? defaults->DesiredAccess : 0;
    *printer = kXcvHandle;
    return TRUE;
}

BOOL WINAPI CloseXcv(HANDLE printer)
{
    return printer == kXcvHandle;
}

BOOL WINAPI RecordXcv(HANDLE, PCWSTR command, PBYTE input, DWORD inputBytes, PBYTE, DWORD, PDWORD, PDWORD status)
{
    g_xcv.command = command ? command : L"";
    g_xcv.input.assign(input, input + inputBytes);
    *status = ERROR_SUCCESS;
    return TRUE;
}

// The Standard TCP/IP monitor's request, laid out by hand: the name in 64
// UTF-16 units, 49 reserved units, two bytes of padding, version 1, reserved 0.
std::vector<BYTE> TcpIpRequestBytes(const std::wstring& name)
{
    std::vector<BYTE> bytes(236, 0);
    memcpy(bytes.data(), name.c_str(), name.size() * sizeof(wchar_t));
    bytes[228] = 1;
    return bytes;
}

std::vector<BYTE> LocalRequestBytes(const std::wstring& name)
{
    const BYTE* start = reinterpret_cast<const BYTE*>(name.c_str());
    return std::vector<BYTE>(start, start + (name.size() + 1) * sizeof(wchar_t));
}

TEST(PortDeletion, GoesThroughTheMonitorThatHoldsThePort)
{
    const std::wstring port = kDocumentPrinterPort;
    struct MonitorCase {
        const char* name;
        const wchar_t* listedMonitor;
        const wchar_t* opened;
        std::vector<BYTE> input;
    } cases[] = {
        {"TcpMonitor", L"TCPMON.DLL", L",XcvMonitor Standard TCP/IP Port", TcpIpRequestBytes(port)},
        {"TcpMonitorInOtherCase", L"TcpMon.Dll", L",XcvMonitor Standard TCP/IP Port", TcpIpRequestBytes(port)},
        {"LocalMonitor", L"Local Port", L",XcvMonitor Local Port", LocalRequestBytes(port)},
        {"NoMonitorName", L"", L",XcvMonitor Local Port", LocalRequestBytes(port)},
        {"PortNotListed", NULL, L",XcvMonitor Local Port", LocalRequestBytes(port)},
    };
    SpoolerStandIns monitors([](SpoolerApi* calls) {
        calls->enumPorts = ListOnePort;
        calls->openPrinter = OpenXcv;
        calls->closePrinter = CloseXcv;
        calls->xcvData = RecordXcv;
    });
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_listedMonitor = c.listedMonitor;
        g_xcv = XcvSeen();
        EXPECT_TRUE(DeletePrinterPort(kDocumentPrinterPort));
        EXPECT_EQ(std::wstring(c.opened), g_xcv.opened);
        EXPECT_EQ(static_cast<ACCESS_MASK>(SERVER_ACCESS_ADMINISTER), g_xcv.access);
        EXPECT_EQ(std::wstring(L"DeletePort"), g_xcv.command);
        EXPECT_EQ(c.input, g_xcv.input);
    }
}

// ---- the spooler's binding -------------------------------------------------------

// The names of the libraries an image imports, upper-cased, from its file.
std::vector<std::string> ImportedLibraries(const std::wstring& path)
{
    std::vector<std::string> names;
    std::string image = ReadTextFile(path);
    if (image.size() < sizeof(IMAGE_DOS_HEADER))
        return names;
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        return 0;
    };
    DWORD importsRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    size_t at = offsetOf(importsRva);
    for (; at && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= image.size(); at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + at);
        if (!entry->Name)
            break;
        std::string name = image.c_str() + offsetOf(entry->Name);
        for (char& ch : name)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        names.push_back(name);
    }
    return names;
}

TEST(SpoolerBinding, TheProgramDoesNotImportTheSpooler)
{
    std::vector<std::string> imports = ImportedLibraries(TestBinFile(L"qxcliun.exe"));
    ASSERT_FALSE(imports.empty());
    EXPECT_EQ(imports.end(), std::find(imports.begin(), imports.end(), "WINSPOOL.DRV"));
}

TEST(SpoolerBinding, BindsEveryEntryPointOrNothing)
{
    CSpoolerBinding binding;
    EXPECT_FALSE(binding.Bind(L"qxnospooler.drv"));
    EXPECT_TRUE(binding.Api() == NULL);
    EXPECT_EQ(std::wstring(L"qxnospooler.drv"), binding.Missing());
    EXPECT_FALSE(binding.Bind(L"kernel32.dll"));
    EXPECT_TRUE(binding.Api() == NULL);
    EXPECT_EQ(std::wstring(L"OpenPrinterW"), binding.Missing());
    ASSERT_TRUE(binding.Bind(L"winspool.drv"));
    const SpoolerApi* api = binding.Api();
    ASSERT_TRUE(api != NULL);
    EXPECT_TRUE(api->openPrinter && api->closePrinter && api->deletePrinter && api->enumPrinters && api->enumPorts
                && api->getPrinter && api->setPrinter && api->deletePrinterDriverEx && api->xcvData);
}

// Without the spooler the printer step touches nothing and says why.
TEST_F(DocumentPrinter, WithoutTheSpoolerNothingIsTouchedAndTheLogSaysWhy)
{
    InstallDocumentPrinter();
    CSpoolerBinding missing;
    ASSERT_FALSE(missing.Bind(L"kernel32.dll"));
    std::string log = RemovalLogDuring([&]() {
        ReplaceSpooler(&missing);
        RemoveDocumentPrinterOn(kDocumentPrinter, PrinterFamilyVista);
        ReplaceSpooler(NULL);
    });
    EXPECT_TRUE(PrinterExists(kDocumentPrinter));
    EXPECT_TRUE(DriverExists(kDocumentPrinter));
    EXPECT_TRUE(PortExists(kDocumentPrinterPort));
    EXPECT_NE(std::string::npos, log.find("\tkept\tprinter\tZenqo Document Loader\t"
                                          "print spooler not available: OpenPrinterW missing\r\n"))
        << log;
}

TEST_F(DocumentPrinter, PortDeletionSucceedsOnlyWhenTheMonitorDeletedIt)
{
    ASSERT_TRUE(AddLocalPort(kDocumentPrinterPort));
    wchar_t monitor[260];
    ASSERT_TRUE(FindPortMonitor(L"ZENQO DOCUMENT LOADER PORT", monitor, 260));
    EXPECT_FALSE(IsTcpIpMonitor(monitor));
    EXPECT_TRUE(DeletePrinterPort(kDocumentPrinterPort));
    EXPECT_FALSE(PortExists(kDocumentPrinterPort));
    // A missing port: the Local Port monitor answers with a status, not a success.
    EXPECT_FALSE(FindPortMonitor(kDocumentPrinterPort, monitor, 260));
    EXPECT_FALSE(DeletePrinterPort(kDocumentPrinterPort));
    EXPECT_FALSE(DeleteLocalPort(kDocumentPrinterPort));
    // This Wine has no Standard TCP/IP monitor to take the request.
    EXPECT_FALSE(DeleteTcpIpPort(kDocumentPrinterPort));
}

TEST(PortMonitor, StandardTcpIpIsChosenByTheMonitorDllInAnyCase)
{
    struct MonitorCase {
        const wchar_t* monitor;
        bool tcpIp;
    } cases[] = {
        {L"TCPMON.DLL", true}, {L"tcpmon.dll", true}, {L"TcpMon.Dll", true},
        {L"Local Port", false}, {L"Local Monitor", false}, {L"", false}, {L"tcpmon.dll ", false}, {L"xtcpmon.dll", false},
    };
    for (const MonitorCase& c : cases)
        EXPECT_EQ(c.tcpIp, IsTcpIpMonitor(c.monitor) != FALSE) << std::string(c.monitor, c.monitor + wcslen(c.monitor));
}

// The bytes the Standard TCP/IP monitor receives, since Wine cannot take them.
TEST(TcpIpDeleteRequest, HasThePublishedLayout)
{
    struct RequestCase {
        std::wstring port;
        std::wstring sent;      // the name field as sent
    } cases[] = {
        {L"Zenqo Document Loader Port", L"Zenqo Document Loader Port"},
        {std::wstring(63, L'p'), std::wstring(63, L'p')},
        {std::wstring(70, L'q'), std::wstring(63, L'q')},
    };
    for (const RequestCase& c : cases) {
        TcpIpDeletePortRequest request;
        memset(&request, 0xCC, sizeof(request));
        BuildTcpIpDeleteRequest(c.port.c_str(), &request);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&request);
        ASSERT_EQ(236u, sizeof(request));
        std::vector<BYTE> expected(236, 0);
        memcpy(expected.data(), c.sent.c_str(), c.sent.size() * sizeof(wchar_t));
        expected[228] = 1;   // version 1, after 128 + 98 bytes of names and 2 of padding
        EXPECT_EQ(expected, std::vector<BYTE>(bytes, bytes + 236));
    }
}

} // namespace
