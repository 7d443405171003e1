// The program's own libraries come from the system folder: what it imports,
// what is loaded by name once it runs, and the trace library beside it, with
// libraries planted beside a copy of the program in a user's Downloads folder.
//
// Measured under this Wine: SetDefaultDllDirectories exists and is honoured
// (a library loaded by name is then looked for in the system folder only,
// also for the imports of a library loaded with LOAD_WITH_ALTERED_SEARCH_PATH);
// a library planted beside a program under the name of one that Wine builds in
// (winspool.drv, version.dll, shlwapi.dll, uxtheme.dll) is not run, as Wine
// loads its own in its place whatever Windows keeps as known DLLs; one under
// any other name is.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <set>
#include <string>

using namespace qxtest;

namespace {

// The names of the libraries that a program file imports, upper-cased, read
// from its import directory.
std::set<std::string> ImportedLibraries(const std::wstring& path)
{
    std::set<std::string> names;
    std::string bytes = ReadTextFile(path);
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER))
        return names;
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > bytes.size())
        return names;
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    // A virtual address as an offset in the file.
    auto offset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return 0;
    };
    DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    size_t at = offset(importRva);
    for (; at && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size(); at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(bytes.data() + at);
        if (!entry->Name)
            break;
        size_t name = offset(entry->Name);
        if (!name || name >= bytes.size())
            break;
        std::string text = bytes.c_str() + name;
        for (char& c : text)
            c = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        names.insert(text);
    }
    return names;
}

// The program's imports are resolved before any of its code runs, from the
// program's folder first unless Windows keeps the library as a known DLL
// (loaded from the system folder only). Each import must be one of those.
TEST(ProgramImports, AreLibrariesThatWindowsKeepsAsKnownDlls)
{
    // Session Manager\KnownDLLs of Windows 7 and later (on earlier systems
    // these are known as dependencies of the listed ones).
    const std::set<std::string> known = {"ADVAPI32.DLL", "GDI32.DLL", "KERNEL32.DLL", "MSVCRT.DLL", "OLE32.DLL",
                                         "OLEAUT32.DLL", "SHELL32.DLL", "SHLWAPI.DLL", "USER32.DLL", "RPCRT4.DLL",
                                         "COMDLG32.DLL", "IMM32.DLL", "PSAPI.DLL", "SECHOST.DLL", "WS2_32.DLL"};
    std::set<std::string> imports = ImportedLibraries(TestBinFile(L"qxcliun.exe"));
    ASSERT_FALSE(imports.empty());
    EXPECT_TRUE(imports.count("KERNEL32.DLL"));
    for (const std::string& name : imports)
        EXPECT_TRUE(known.count(name)) << name << " is no known DLL";
}

// A copy of a program in a user's Downloads folder, with libraries planted beside it.
class DownloadedCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t profile[MAX_PATH] = L"";
        ASSERT_NE(0u, GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH));
        folder = std::wstring(profile) + L"\\Downloads\\QxPlanted";
        RemoveTree(folder);
        ASSERT_TRUE(MakeFolders(folder));
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxdep.dll"), folder + L"\\qxdep.dll"));
        ClearRecordedCalls();
    }
    void TearDown() override
    {
        RemoveTree(folder);
        ClearRecordedCalls();
    }
    bool PlantedRan()
    {
        for (const RecordedCall& call : RecordedCalls()) {
            if (call.what == L"qxdep.dll loaded")
                return true;
        }
        return false;
    }
    std::wstring folder;
};

// The search is limited before the program's other static objects are made:
// neither a library loaded by name then nor one loaded later finds what lies
// beside the program.
TEST_F(DownloadedCopy, FindsNothingBesideItByName)
{
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"searchprobe.exe"), folder + L"\\searchprobe.exe"));
    ProcessResult beside = RunProcess(Quote(folder + L"\\searchprobe.exe") + L" --beside", 30000, true, folder);
    ASSERT_EQ("beside=1\r\n", beside.output) << "the planted library is where a search would find it";
    ClearRecordedCalls();

    ProcessResult run = RunProcess(Quote(folder + L"\\searchprobe.exe"), 30000, true, folder);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ("static=0 main=0 limited=1\r\n", run.output);
    EXPECT_FALSE(PlantedRan());
}

// The trace library beside a copy of the program: the user owns it, and the
// elevated program's token is split (as Wine's always is), so it is never
// loaded; the program goes on without traces, and the log says why.
TEST_F(DownloadedCopy, TheProgramDoesNotLoadATraceLibraryThatTheUserPutBesideIt)
{
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxcliun.exe"), folder + L"\\qxcliun.exe"));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxtrac32.dll"), folder + L"\\QXTRAC32.DLL"));
    std::wstring log = folder + L"\\removal.log";
    SetEnvironmentVariableW(L"QXCLIUN_LOG", log.c_str());

    // "/D" without its arguments ends at once, after the start-up.
    ProcessResult run = RunProcess(Quote(folder + L"\\qxcliun.exe") + L" /D", 30000, false, folder);
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);

    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(FileExists(folder + L"\\QXTRAC32.log")) << "the trace library ran";
    std::string text = ReadTextFile(log);
    EXPECT_NE(std::string::npos,
              text.find("\trefused\tfile\t" + ToUtf8(folder) + "\\QXTRAC32.DLL\towner not trusted\r\n"))
        << text;
    EXPECT_FALSE(PlantedRan());
}

} // namespace
