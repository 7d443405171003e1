// The document printer's removal against the real spooler: which of printer,
// driver and port go when other printers share them, the default-printer
// repair per Windows family, and the port monitors' delete requests.
// Wine has no Standard TCP/IP monitor, no printer connections and no level-5
// SetPrinter: those branches are shown through the calls they make.
#include <gtest/gtest.h>
#include "RigSpooler.h"
#include "TestSupport.h"
#include "registry/DocumentPrinter.h"
#include <winspool.h>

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

    RemoveDocumentPrinterOn(kDocumentPrinter, c.family);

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
