// The built program as Windows loads it: a 32-bit GUI image whose resources
// hold the dialogs, strings, icons, picture, manifest and version record.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include <string>

using namespace qxtest;

namespace {

// Each test gets its own mapping of the executable: SetUp opens it, Resource reads from it and
// TearDown releases it.
class ProgramImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestBinFile(L"qxcliun.exe");
        // These flags map the file for resource lookup only: its entry point does not run and its
        // imports are not resolved.
        image = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(image != NULL) << GetLastError();
    }
    void TearDown() override
    {
        // TearDown still runs after the fatal assertion in SetUp fails, so image may be null here.
        if (image)
            FreeLibrary(image);
    }
    // Returns a copy of the resource's raw bytes, or an empty string when it is not found, which
    // is what the presence tests check. The type comes first here, while FindResourceW takes the
    // name first.
    std::string Resource(LPCWSTR type, LPCWSTR name)
    {
        HRSRC found = FindResourceW(image, name, type);
        if (!found)
            return std::string();
        HGLOBAL loaded = LoadResource(image, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        // The size is passed explicitly because resource data may contain zero bytes and need not
        // end in one.
        return std::string(bytes, SizeofResource(image, found));
    }
    std::wstring path;
    HMODULE image = NULL;
};

TEST_F(ProgramImage, IsA32BitWindowsGuiProgram)
{
    std::string bytes = ReadTextFile(path);
    ASSERT_GT(bytes.size(), 512u);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
    // Signature, Machine, Magic and Subsystem sit at the same offsets in 32-bit and 64-bit images,
    // so a 64-bit build would fail the comparisons below rather than be misread.
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    ASSERT_EQ(static_cast<DWORD>(IMAGE_NT_SIGNATURE), nt->Signature);
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, nt->OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt->OptionalHeader.Subsystem);
}

TEST_F(ProgramImage, ManifestAsksForAdministratorAndCommonControls6)
{
    std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    // These are plain text searches, so a change of quoting or spacing in the manifest fails the
    // test even if its meaning stays the same.
    EXPECT_NE(std::string::npos, manifest.find("level=\"requireAdministrator\""));
    EXPECT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls"));
    EXPECT_NE(std::string::npos, manifest.find("version=\"6.0.0.0\""));
    EXPECT_NE(std::string::npos, manifest.find("supportedOS"));
}

TEST_F(ProgramImage, HoldsTheDialogsIconsAndPicture)
{
    for (int id : {102, 105, 109})
        EXPECT_FALSE(Resource(RT_DIALOG, MAKEINTRESOURCEW(id)).empty()) << "dialog " << id;
    for (int id : {103, 104, 115, 122})
        EXPECT_FALSE(Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(id)).empty()) << "icon " << id;
    EXPECT_FALSE(Resource(RT_BITMAP, MAKEINTRESOURCEW(121)).empty());
}

TEST_F(ProgramImage, HoldsTheStringTable)
{
    // Texts must match exactly; the %s in 1045 is compared literally, since LoadStringW does no
    // formatting.
    struct {
        UINT id;
        const wchar_t* text;
    } strings[] = {
        {1025, L"Are you sure you want to exit Uninstall?"},
        {1030, L"OK"},
        {1031, L"Zenqo Remote Access"},
        {1032, L"Remote Access Agent"},
        {1037, L"Zenqo Roamlink"},
        {1038, L"Roamlink Agent"},
        {1039, L"RemoteAccess Configure"},
        {1040, L"outlook"},
        {1041, L"DefInstallDir"},
        {1044, L"Zenqo Roamlink Setup Wizard"},
        {1045, L"Zenqo %s Setup Wizard"},
        {1049, L"Zenqo Document Loader"},
        {1056, L"Customer Support"},
    };
    for (const auto& s : strings) {
        wchar_t text[512] = L"";
        // LoadStringW returns the number of characters copied without the terminator, and 0 for a
        // missing string.
        EXPECT_GT(LoadStringW(image, s.id, text, 512), 0) << s.id;
        EXPECT_EQ(std::wstring(s.text), text) << s.id;
    }
    // The message texts (1026-1029, 1042, 1043, 1050, 1055) are checked where the dialog shows them.
    for (UINT id : {1026u, 1027u, 1028u, 1029u, 1042u, 1043u, 1050u, 1055u}) {
        wchar_t text[512] = L"";
        EXPECT_GT(LoadStringW(image, id, text, 512), 0) << id;
    }
}

TEST_F(ProgramImage, CarriesAVersionRecord)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this buffer, so it must outlive them.
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, &data[0]));
    for (const wchar_t* field : {L"ProductName", L"CompanyName", L"FileVersion"}) {
        wchar_t* value = NULL;
        UINT length = 0;
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + field;
        EXPECT_TRUE(VerQueryValueW(&data[0], query.c_str(), reinterpret_cast<void**>(&value), &length)) << field;
        // The length counts the terminating null, so an empty value gives 1 and must fail.
        EXPECT_GT(length, 1u) << field;
    }
    wchar_t* product = NULL;
    UINT length = 0;
    VerQueryValueW(&data[0], L"\\StringFileInfo\\040904b0\\ProductName", reinterpret_cast<void**>(&product), &length);
    // A failed query leaves product null, and the fallback turns that into a mismatch instead of a
    // null dereference.
    EXPECT_EQ(std::wstring(L"Zenqo"), product ? product : L"");
}

} // namespace
