#pragma once
// The suite's registry registrations, as deployment data: the keys and values
// its installers write, in the order the registration clean-up removes them.
// A test checks the counts, the order of kinds and the form of every path.
#include <windows.h>

// What a row of the registration table names. Each kind has one path form,
// written beside it; "{id}" is an id in braces.
enum RegistrationKind {
    RegKindNone = 0,
    RegKindProgId,             // "SOFTWARE\Classes\" + a ProgID, then its ".1" form
    RegKindClassName,          // "SOFTWARE\Classes\" + the player's or the recording type's class
    RegKindOfficeAddin,        // "SOFTWARE\Microsoft\Office\" + application + "\Addins\" + ProgID
    RegKindAppId,              // "SOFTWARE\Classes\AppID\" + the services executable
    RegKindTypeLib,            // "SOFTWARE\Classes\TypeLib\{id}"
    RegKindClassId,            // "SOFTWARE\Classes\CLSID\{id}"
    RegKindInterface,          // "SOFTWARE\Classes\Interface\{id}"
    RegKindAppPath,            // "...\CurrentVersion\App Paths\" + the authoring tool
    RegKindToolkitClass,       // "Software\Classes\" + a class of the document toolkit
    RegKindUninstallProduct,   // "...\CurrentVersion\Uninstall\{id}"
    RegKindRecordingExtension, // "SOFTWARE\Classes\" + the second recording format's extension
    RegKindApplication,        // "SOFTWARE\Classes\Applications\" + a program file name
    RegKindDistributionUnit,   // "...\Code Store Database\Distribution Units\{plug-in class id}"
    RegKindStartupEntry,       // the agent's entry of the startup configuration tool
    RegKindExplorerFileExt,    // "...\Explorer\FileExts\" + the recording extension, lower case
    RegKindClassesExtension,   // "Software\Classes\" + the recording extension, upper case
    RegKindQuickStartAddin,    // "Software\Microsoft\Office\PowerPoint\Addins\" + ProgID
    RegKindStartMenuOrder,     // "...\MenuOrder\Start Menu2\Programs\" + a Start-menu folder
    RegKindClassesInterface,   // "Software\Classes\Interface\{id}"
    RegKindLegacyService,      // "SYSTEM\ControlSet003\Services\qxnthost"
    RegKindOtherAddinProgId,   // "Software\Classes\" + an Access, FrontPage or Word-event ProgID
    RegKindOtherOfficeAddin,   // "Software\Microsoft\Office\" + Access or Frontpage + "\Addins\" + ProgID
    RegKindVirtualStore,       // the install records' copy in the user's virtual store
    RegKindClassesClassId,     // "Software\Classes\CLSID\{id}"
};

struct RegistrationRow {
    RegistrationKind kind;
    const wchar_t* path;        // relative to the hive root
};

// The registration table: 103 key paths in a fixed order of kinds. Each path
// is deleted under HKEY_LOCAL_MACHINE, then under HKEY_CURRENT_USER.
extern const RegistrationRow g_registrationTable[];
extern const int g_registrationTableCount;

// A key path below a predefined root.
struct RootedKey {
    HKEY root;                  // HKEY_CLASSES_ROOT or HKEY_LOCAL_MACHINE
    const wchar_t* path;
};

// The file-type tail: five class keys under HKEY_CLASSES_ROOT (the recording
// type's class, the recording extension in upper case, the document format's
// extension and class, the document class named after the former company),
// then the agent driver's service and its legacy enumeration key.
extern const RootedKey g_fileTypeTail[];
extern const int g_fileTypeTailCount;

// The browser plug-in's COM registration: its class key and two interface
// keys under HKEY_CLASSES_ROOT, the same three below HKLM "SOFTWARE\Classes",
// and its distribution unit. Removed only when its DLL was deleted.
extern const RootedKey g_pluginBlock[];
extern const int g_pluginBlockCount;

// The document format's two COM servers: the first one's class, type-library
// and two interface keys under HKEY_CLASSES_ROOT, then its class, two interface
// and type-library keys below HKLM "SOFTWARE\Classes"; the second one's class,
// type-library and interface key under HKEY_CLASSES_ROOT, then its class,
// interface and type-library keys below HKLM "SOFTWARE\Classes".
extern const RootedKey g_comServerBlock[];
extern const int g_comServerBlockCount;

// The PowerPoint add-ins below HKEY_CURRENT_USER: for each name, in turn for
// each version, "Software\Microsoft\Office\" + version + "\PowerPoint\AddIns\" + name.
extern const wchar_t* const g_powerPointAddinVersions[];
extern const int g_powerPointAddinVersionCount;
extern const wchar_t* const g_powerPointAddinNames[];
extern const int g_powerPointAddinNameCount;

// The vendor roots.
extern const wchar_t g_installRecordsKey[];       // "Software\NORVALINK\Deinstall"
extern const wchar_t g_formerVendorKey[];         // "SOFTWARE\NORVALINK"
extern const wchar_t g_vendorKey[];               // "SOFTWARE\ZENQO"
// "SOFTWARE\" + each former company name; deleted under HKLM only.
extern const wchar_t* const g_companyKeys[];
extern const int g_companyKeyCount;
// "SOFTWARE\" + each product line; deleted under HKLM, then HKCU.
extern const wchar_t* const g_productLineKeys[];
extern const int g_productLineKeyCount;

// The document editor's file name, registered under HKCR "Applications\".
extern const wchar_t g_documentEditorFile[];
