/*
 * Supplies the registry clean-up with the key names it works through, as constant data with no
 * logic of its own. The large table tags each path with a kind and leaves the hive to the caller;
 * the smaller blocks carry the root in the row, and the remaining lists hold paths or path parts.
 * Order matters as well as content, and some keys are named by more than one table. The header
 * must be included here: a namespace-scope const object in C++ is private to its file unless an
 * extern declaration has been seen first.
 */
#include "suitedata/RegistrationTables.h"
#include "util/Owners.h"

// Columns: the kind of the row, the key path relative to the hive root.
const RegistrationRow g_registrationTable[] = {
    // The add-ins' and components' ProgIDs, version-independent then ".1".
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoExcelAddin.Connect"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoExcelAddin.Connect.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoWordAddin.Connect"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoWordAddin.Connect.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoOutlookAddin.Connect"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoOutlookAddin.Connect.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoPowerPointAddin.Connect"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoPowerPointAddin.Connect.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoDocument.Object"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoDocument.Object.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoDocument.Addin"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoDocument.Addin.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoTools.Actions"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoTools.Actions.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoTools.Toolbar"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoTools.Toolbar.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoTools.ContextMenu"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoTools.ContextMenu.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoServices.Session"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoServices.Session.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoServices.Scheduler"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoServices.Scheduler.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoServices.Presence"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoServices.Presence.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoUser.NameHolder"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoUser.NameHolder.1"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoMeeting.OneClick"},
    {RegKindProgId, L"SOFTWARE\\Classes\\ZenqoMeeting.OneClick.1"},
    // The player's class and the recording file type's class.
    {RegKindClassName, L"SOFTWARE\\Classes\\ZenqoPlayer.Application"},
    {RegKindClassName, L"SOFTWARE\\Classes\\ZenqoRecording.File"},
    // The Office add-ins' registrations with their applications.
    {RegKindOfficeAddin, L"SOFTWARE\\Microsoft\\Office\\Excel\\Addins\\ZenqoExcelAddin.Connect"},
    {RegKindOfficeAddin, L"SOFTWARE\\Microsoft\\Office\\Outlook\\Addins\\ZenqoOutlookAddin.Connect"},
    {RegKindOfficeAddin, L"SOFTWARE\\Microsoft\\Office\\PowerPoint\\Addins\\ZenqoPowerPointAddin.Connect"},
    {RegKindOfficeAddin, L"SOFTWARE\\Microsoft\\Office\\Word\\Addins\\ZenqoWordAddin.Connect"},
    {RegKindAppId, L"SOFTWARE\\Classes\\AppID\\qxsvchost.exe"},
    // Type libraries.
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{01787E24-C5E4-464B-8683-4016883DF42E}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{F6603F8C-7764-49F9-B84E-A54DDAFF5273}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{5101D55B-6F71-4F5F-A262-68392D8624F7}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{C644039D-8950-469E-95FD-D6A93C03E16D}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{7290DAA5-185A-4AA7-9285-73E76C34E956}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{7C96C201-A22E-4B58-9CDC-E3AD33C1AEE2}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{8CB4579F-BA88-4A67-97AB-A84B96FF65B4}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{FA0F3544-84F4-493D-BC14-AE498CF7D9AF}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{17938191-4C91-408D-AC8D-2FCB0E585E92}"},
    {RegKindTypeLib, L"SOFTWARE\\Classes\\TypeLib\\{8F39718C-5470-406B-9E70-EC1DD6E2B867}"},
    // Classes.
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{AEB1E8FC-6038-4154-B628-9116D4441E3A}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{C85FBCCB-FFCE-4E89-81BE-664BCFB7AB62}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{74DDA5BD-CA7B-47AE-B038-497C9685A0C0}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{AEB1E8D5-31E4-40D1-882F-F804F73E4C5D}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{442AF503-CC6F-44AA-84F3-4F6B7E1F1A35}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{F87F63B2-EBB5-4AAF-912F-21AF327C12C6}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{4783DDA5-C162-439E-8A44-7174D011CCBF}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{8B08A0DA-DCC7-4337-ACD3-5D33FD5C9D4E}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{D7DE9F4F-0CEA-46E6-B137-F1CE57EA644A}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{CA76582B-A7EC-4F3C-9C84-D406500C20BF}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{7EEE456F-0112-4B5B-B2BB-ECE1FB8A02D3}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{31A13111-472C-4092-854A-2DC2CEDF18B9}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{B8026718-1D42-4AA3-A874-7070AAB47A4D}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{D8F623F1-0D38-440D-AE9A-8E07AE528524}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{7477CE95-0724-4809-9F55-F275685FB7E1}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{EF8EA6F7-BC3E-4195-AA08-C9D2A1B2A92D}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{3F11CC0D-B38A-4252-AF1B-B9366020CE47}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{63A0C4D5-1778-4DFF-A77C-9EFC896EFE11}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{8B232703-55C6-4EAF-B0FB-C4CED81B469D}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{300316B5-FE62-44EA-A04C-FC7848F61F37}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{53F973B0-46C0-474A-B985-38CF199D4C60}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{29443EB7-FE5C-491B-A751-7FDE439D2937}"},
    {RegKindClassId, L"SOFTWARE\\Classes\\CLSID\\{FC2D00C2-18A5-4599-B3C0-FFA3231471DE}"},
    // Interfaces.
    {RegKindInterface, L"SOFTWARE\\Classes\\Interface\\{0B387FD1-CBED-49A5-A580-FE5600108150}"},
    {RegKindInterface, L"SOFTWARE\\Classes\\Interface\\{E4B30879-9723-48B8-BC45-C15F212F1A05}"},
    {RegKindInterface, L"SOFTWARE\\Classes\\Interface\\{45B4E49B-D5D8-4229-9325-D6A16B3BCE88}"},
    {RegKindInterface, L"SOFTWARE\\Classes\\Interface\\{7521BD88-3CE9-4C5E-B595-972BBE41E422}"},
    // The recording authoring tool.
    {RegKindAppPath, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\qxrecedit.exe"},
    // The document toolkit's further classes.
    {RegKindToolkitClass, L"Software\\Classes\\ZenqoDocKit.Page"},
    {RegKindToolkitClass, L"Software\\Classes\\ZenqoDocKit.Viewer"},
    // Products that registered their own Add/Remove Programs entries.
    {RegKindUninstallProduct, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{9B8E1545-FBF9-474D-9D5A-1FD1D63F35E2}"},
    {RegKindUninstallProduct, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{AE76A87A-4941-4CDA-8B12-8441E89C222B}"},
    // The second recording format.
    {RegKindRecordingExtension, L"SOFTWARE\\Classes\\.zrx"},
    // The authoring tool and the network-recording player.
    {RegKindApplication, L"SOFTWARE\\Classes\\Applications\\qxrecedit.exe"},
    {RegKindApplication, L"SOFTWARE\\Classes\\Applications\\qxnbrplay.exe"},
    {RegKindDistributionUnit, L"SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\{13E814E4-E4BA-4791-8DF9-5061DAAC759B}"},
    {RegKindStartupEntry, L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\Raagtx"},
    // The recording file extension.
    {RegKindExplorerFileExt, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.zrc"},
    {RegKindClassesExtension, L"Software\\Classes\\.ZRC"},
    {RegKindQuickStartAddin, L"Software\\Microsoft\\Office\\PowerPoint\\Addins\\ZenqoQuickStart.Addin"},
    // Explorer's order of the suite's four Start-menu program folders.
    {RegKindStartMenuOrder, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\Zenqo"},
    {RegKindStartMenuOrder, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\Zenqo Meetings"},
    {RegKindStartMenuOrder, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\Zenqo Productivity Tools"},
    {RegKindStartMenuOrder, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\Zenqo Roamlink"},
    {RegKindClassesInterface, L"Software\\Classes\\Interface\\{F39B4D8E-53FE-4D09-9C4B-21A8E214C36C}"},
    {RegKindLegacyService, L"SYSTEM\\ControlSet003\\Services\\qxnthost"},
    // The Access, FrontPage and Word-event add-ins.
    {RegKindOtherAddinProgId, L"Software\\Classes\\ZenqoAccessAddin.Connect"},
    {RegKindOtherAddinProgId, L"Software\\Classes\\ZenqoAccessAddin.Connect.1"},
    {RegKindOtherAddinProgId, L"Software\\Classes\\ZenqoFrontPageAddin.Connect"},
    {RegKindOtherAddinProgId, L"Software\\Classes\\ZenqoFrontPageAddin.Connect.1"},
    {RegKindOtherAddinProgId, L"Software\\Classes\\ZenqoWordEvents.Sink"},
    {RegKindOtherAddinProgId, L"Software\\Classes\\ZenqoWordEvents.Sink.1"},
    {RegKindOtherOfficeAddin, L"Software\\Microsoft\\Office\\Access\\Addins\\ZenqoAccessAddin.Connect"},
    {RegKindOtherOfficeAddin, L"Software\\Microsoft\\Office\\Frontpage\\Addins\\ZenqoFrontPageAddin.Connect"},
    {RegKindVirtualStore, L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Norvalink\\Deinstall\\Internet Explorer\\Zenqo"},
    {RegKindClassesClassId, L"Software\\Classes\\CLSID\\{3C7581C6-BBCC-47D6-A69E-4F3D843DDB5B}"},
    {RegKindClassesClassId, L"Software\\Classes\\CLSID\\{93AE8E48-C8BD-4D9A-B437-688B9D610112}"},
    {RegKindClassesClassId, L"Software\\Classes\\CLSID\\{517480B8-3714-4383-8283-A66907AF0892}"},
};
// The table has 103 rows and each is tried under two hives, which makes 206 deletions. The count
// is taken here because only this file knows the array's bound: the header declares the array
// without one, so sizeof on it elsewhere would not compile. Rows follow the order of
// RegistrationKind, from RegKindProgId to RegKindClassesClassId, so a new row belongs inside its
// kind's group. The mix of "SOFTWARE" and "Software" makes no difference to Windows, which ignores
// case in key names.
const int g_registrationTableCount = ArraySize(g_registrationTable);

// Columns: the root, the key path below it.
const RootedKey g_fileTypeTail[] = {
    {HKEY_CLASSES_ROOT, L"ZenqoRecording.File"},
    {HKEY_CLASSES_ROOT, L".ZRC"},
    {HKEY_CLASSES_ROOT, L".zdx"},
    {HKEY_CLASSES_ROOT, L"ZenqoDocument.File"},
    {HKEY_CLASSES_ROOT, L"Norvalink.Document"},
    {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\QXNT40K"},
    {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QXNT40K"},
};
// Seven rows: five under HKEY_CLASSES_ROOT and two under HKEY_LOCAL_MACHINE. "ZenqoRecording.File"
// and ".ZRC" also stand in g_registrationTable below "Software\Classes", which HKEY_CLASSES_ROOT
// shows merged, so either pass may find the key already gone. "CurrentControlSet" is a link to the
// control set in use, unlike the fixed "ControlSet003" of the RegKindLegacyService row. Windows
// itself creates the "LEGACY_" key for a driver and normally restricts its permissions, so
// deleting it can be refused even to an administrator.
const int g_fileTypeTailCount = ArraySize(g_fileTypeTail);

// Columns: the root, the key path below it.
const RootedKey g_pluginBlock[] = {
    {HKEY_CLASSES_ROOT, L"CLSID\\{13E814E4-E4BA-4791-8DF9-5061DAAC759B}"},
    {HKEY_CLASSES_ROOT, L"Interface\\{C42059D3-C999-403C-98AB-ADCD47EE331E}"},
    {HKEY_CLASSES_ROOT, L"Interface\\{68BAE4B3-043A-4B6C-B27D-378D227A816E}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\{13E814E4-E4BA-4791-8DF9-5061DAAC759B}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Interface\\{C42059D3-C999-403C-98AB-ADCD47EE331E}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Interface\\{68BAE4B3-043A-4B6C-B27D-378D227A816E}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\{13E814E4-E4BA-4791-8DF9-5061DAAC759B}"},
};
// Seven rows: three under HKEY_CLASSES_ROOT, the same three spelled out below "SOFTWARE\Classes",
// and the distribution unit. The repetition has a use: HKEY_CLASSES_ROOT merges the user's and the
// machine's classes with the user's copy in front, so the HKEY_LOCAL_MACHINE rows reach the
// machine's copy even where a user's copy hides it. The plug-in's class id stands in three of
// these rows and once more in g_registrationTable as RegKindDistributionUnit, so a change of that
// id means editing four rows.
const int g_pluginBlockCount = ArraySize(g_pluginBlock);

// Columns: the root, the key path below it.
const RootedKey g_comServerBlock[] = {
    // The document format's viewer server.
    {HKEY_CLASSES_ROOT, L"CLSID\\{B96050A4-D29F-4A86-BADF-0085749B4684}"},
    {HKEY_CLASSES_ROOT, L"Typelib\\{E9B19E30-A2AB-4281-BC94-BB5CBA849795}"},
    {HKEY_CLASSES_ROOT, L"Interface\\{BA3BDCAB-FE70-4363-82D8-C3465206A331}"},
    {HKEY_CLASSES_ROOT, L"Interface\\{574F72BA-4D22-4535-BC02-256F95524AA9}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\{B96050A4-D29F-4A86-BADF-0085749B4684}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Interface\\{BA3BDCAB-FE70-4363-82D8-C3465206A331}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Interface\\{574F72BA-4D22-4535-BC02-256F95524AA9}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Typelib\\{E9B19E30-A2AB-4281-BC94-BB5CBA849795}"},
    // The document format's converter server.
    {HKEY_CLASSES_ROOT, L"CLSID\\{47A51611-9EF5-438B-92AA-29935590A1B1}"},
    {HKEY_CLASSES_ROOT, L"Typelib\\{768C25B5-CB4B-419E-B0F7-A47A109F69F9}"},
    {HKEY_CLASSES_ROOT, L"Interface\\{70E7BD20-F6DE-43B7-BDC9-61F40EDE6967}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\{47A51611-9EF5-438B-92AA-29935590A1B1}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Interface\\{70E7BD20-F6DE-43B7-BDC9-61F40EDE6967}"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Typelib\\{768C25B5-CB4B-419E-B0F7-A47A109F69F9}"},
};
// Fourteen rows: eight for the viewer server and six for the converter, which has one interface
// instead of two. Each of the seven ids stands twice, once under HKEY_CLASSES_ROOT and once below
// "SOFTWARE\Classes", so an id must be added or changed in pairs. The type library comes second in
// the first half of each server's rows and last in the other half. "Typelib" here and "TypeLib" in
// g_registrationTable name the same key, since case is ignored.
const int g_comServerBlockCount = ArraySize(g_comServerBlock);

// Column: the Office version folder.
const wchar_t* const g_powerPointAddinVersions[] = {L"8.0", L"9.0", L"10.0", L"11.0", L"12.0"};
// These are strings, not numbers, because each becomes a key name in the path and must match it
// exactly: "8.0" finds the key, "8" would not. The versions are needed because these add-ins are
// registered separately below every Office version, whereas the RegKindOfficeAddin paths in
// g_registrationTable have no version part.
const int g_powerPointAddinVersionCount = ArraySize(g_powerPointAddinVersions);
// Column: the add-in's name, in the order of deletion.
const wchar_t* const g_powerPointAddinNames[] = {L"ZENQO", L"ZENQOPD"};
// Two names combined with five versions give ten keys. The first name with the first version, for
// example, makes "Software\Microsoft\Office\8.0\PowerPoint\AddIns\ZENQO". One more name here
// therefore adds five keys, and one more version adds two.
const int g_powerPointAddinNameCount = ArraySize(g_powerPointAddinNames);

// This key lies directly below g_formerVendorKey, as the different capitals do not count. Whatever
// still has to be read from the install records must be read before the parent's tree is removed.
// The RegKindVirtualStore row names a key further down the same path, in the copy Windows keeps
// for a user whose writes to the machine hive were redirected.
const wchar_t g_installRecordsKey[] = L"Software\\NORVALINK\\Deinstall";
// Parent of g_installRecordsKey. Under HKEY_CURRENT_USER it is also the parent of the "Config" key
// that holds the "ErrorReportUrl" override, so removing the whole tree there takes that setting
// with it.
const wchar_t g_formerVendorKey[] = L"SOFTWARE\\NORVALINK";
// The company and product-line keys below are siblings of this key, not children:
// "SOFTWARE\Zenqo_Notes" is outside "SOFTWARE\ZENQO". Removing this tree leaves them in place,
// which is why they have lists of their own.
const wchar_t g_vendorKey[] = L"SOFTWARE\\ZENQO";

// Column: "SOFTWARE\" + a former company name.
const wchar_t* const g_companyKeys[] = {
    L"SOFTWARE\\Zenqo Communication Inc.",
    L"SOFTWARE\\Zenqo Communications, Inc.",
};
// The two entries differ by more than case: one has "Communication" without a comma, the other
// "Communications" with one. To the registry they are separate keys, so neither entry can stand in
// for the other.
const int g_companyKeyCount = ArraySize(g_companyKeys);

// Column: "SOFTWARE\" + a product line.
const wchar_t* const g_productLineKeys[] = {
    L"SOFTWARE\\Zenqo_Notes",
    L"SOFTWARE\\Zenqo_Outlook",
    L"SOFTWARE\\Zenqo_Callvane",
};
// Three entries tried under two hives make six deletions, against two for the company keys, which
// are tried under one hive only.
const int g_productLineKeyCount = ArraySize(g_productLineKeys);

// Only the bare file name, because keys below "Applications\" are named after the program file
// without its folder; the full path is "Applications\qxdocedit.exe". The RegKindApplication rows
// cover two other programs and not this one.
const wchar_t g_documentEditorFile[] = L"qxdocedit.exe";
