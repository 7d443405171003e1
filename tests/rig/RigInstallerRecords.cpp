// Rig parts "installerrecords" and "agentinstallerrecords": Windows Installer's
// own records of the suite's products as a failed or partial removal leaves
// them, written where the installer keeps them (64-bit view; the Uninstall
// entries of 32-bit packages in the 32-bit view), with another vendor's
// records beside them that must survive.
//
// "installerrecords":
//   suite product S1 under the suite's second upgrade code: advertised per user
//   and per machine, machine upgrade code, UserData under S-1-5-18 and the
//   user's SID, components of its own, one shared with another vendor's
//   product and one held by the permanent (all-zero) client, Uninstall entry
//   in the 32-bit view;
//   suite product S2 under the suite's sixth upgrade code, advertised through the
//   merged classes view, Uninstall entry in the 64-bit view;
//   a further product of the meeting client's family as a client of one of
//   the suite's components;
//   another vendor's product O with records of every kind (canaries), also a
//   client of one of the suite's components.
// "meetinginstallerrecords": the meeting client's family: its main product
//   and two further products, one of them a client of a family component.
// "agentinstallerrecords": the remote-access agent's family, with its 13
//   components under both SIDs: under S-1-5-18 listing the family's main
//   product (one also another vendor's), under the user's SID an agent build
//   that no table names. The family's own components go whole all the same.
#include "InstallerRecordWriter.h"
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

enum RecordKind {
    Advertised,         // code: product, second: upgrade code or NULL; store
    AdvertisedProduct,  // code: product; store; its Products key alone
    MachineUpgrade,     // code: upgrade code, second: product
    UserDataProduct,    // sid, code: product
    ComponentClient,    // sid, code: component, second: client; keyStays
    UninstallEntry,     // code: product (packed); view
};

struct InstallerRecord {
    RecordKind kind;
    AdvertiseStore store;
    const wchar_t* sid;         // NULL: the user's SID
    const wchar_t* code;
    const wchar_t* second;
    REGSAM view;
    bool keyStays;              // a component key that must stay (it has other clients)
    bool canary;
};

// Suite products (rig's own codes) and the suite's codes they stand under.
const wchar_t kS1[] = L"60133823E635FD54082B0D20CC293DD3";
const wchar_t kS2[] = L"F22BD80F392DA6541B07AF2BD309BFCA";
// Not a code of the rig's installed packages: Wine's installer deletes a whole
// upgrade code when it removes one of its products, which would hide S1.
const wchar_t kSecondUpgrade[] = L"DC780E76B4216A240B3923EBE52A0854";    // {67E087CD-124B-42A6-B093-32BE5EA28045}
const wchar_t kSixthUpgrade[] = L"3627714AFE4FEA646A4AA7B711C9DA48";     // {A4177263-F4EF-46AE-A6A4-7A7B119CAD84}
const wchar_t kOwnComponent[] = L"ABD2AA742E9DD8C408F900610882E923";
const wchar_t kSharedComponent[] = L"E0A354F7905FF4B459EDE6197024602E";
const wchar_t kPermanentComponent[] = L"53F74F03830DBFC4A8DD049EC243FBC1";
const wchar_t kUserComponent[] = L"339387360F5D0154FBA68FFA18FD3638";
const wchar_t kSuiteTableComponent[] = L"F99FDAA5A837B5D43ACAA547AD081ED0";   // the suite's fourth component
const wchar_t kSuiteSharedRuntime[] = L"CB3B5542A059341448F6B83B47609471";    // the suite's repeated component
// The meeting client's family.
const wchar_t kMeetingMain[] = L"A20D93DF570915A4FAE6712FDFF859D9";
const wchar_t kMeetingUpgrade[] = L"AAFB6641005FD92459FC0632B9FFCAE1";
const wchar_t kMeetingFurther1[] = L"E74FF41DA442DD444969EC6AD5CDD6B8";
const wchar_t kMeetingFurther2[] = L"5F2B0E0592AF85B40A871BFFB9274E4D";
const wchar_t kMeetingComponent[] = L"35769102E4C11464397E5E04ADB5539D";
// Another vendor's product.
const wchar_t kOther[] = L"8E8AAF3FAE973274A85DFCCBD147DBC1";
const wchar_t kOtherUpgrade[] = L"C8621EC308C93E24FBCEF3EEE82D03D5";
const wchar_t kOtherComponent[] = L"9A23F39A271A2014E8E4CD0952D3E903";
const wchar_t kMachine[] = L"S-1-5-18";

const InstallerRecord kSuiteRecords[] = {
    {Advertised, UserAdvertiseStore, NULL, kS1, kSecondUpgrade, 0, false, false},
    {Advertised, MachineAdvertiseStore, NULL, kS1, kSecondUpgrade, 0, false, false},
    {MachineUpgrade, UserAdvertiseStore, NULL, kSecondUpgrade, kS1, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, kMachine, kS1, NULL, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, NULL, kS1, NULL, 0, false, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kOwnComponent, kS1, 0, false, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kSharedComponent, kS1, 0, true, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kSharedComponent, kOther, 0, true, true},
    {ComponentClient, UserAdvertiseStore, kMachine, kPermanentComponent, kS1, 0, true, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kPermanentComponent, kPermanentClient, 0, true, true},
    {ComponentClient, UserAdvertiseStore, NULL, kUserComponent, kS1, 0, false, false},
    {UninstallEntry, UserAdvertiseStore, NULL, kS1, NULL, KEY_WOW64_32KEY, false, false},

    {Advertised, ClassesAdvertiseStore, NULL, kS2, kSixthUpgrade, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, kMachine, kS2, NULL, 0, false, false},
    {UninstallEntry, UserAdvertiseStore, NULL, kS2, NULL, KEY_WOW64_64KEY, false, false},

    // A product of the meeting client's family as a client of one of the
    // suite's components: its installation data goes with that component's clients.
    {UserDataProduct, UserAdvertiseStore, kMachine, kMeetingFurther1, NULL, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, NULL, kMeetingFurther1, NULL, 0, false, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kSuiteTableComponent, kMeetingFurther1, 0, false, false},

    {Advertised, UserAdvertiseStore, NULL, kOther, kOtherUpgrade, 0, false, true},
    {Advertised, MachineAdvertiseStore, NULL, kOther, kOtherUpgrade, 0, false, true},
    {MachineUpgrade, UserAdvertiseStore, NULL, kOtherUpgrade, kOther, 0, false, true},
    {UserDataProduct, UserAdvertiseStore, kMachine, kOther, NULL, 0, false, true},
    {ComponentClient, UserAdvertiseStore, kMachine, kOtherComponent, kOther, 0, true, true},
    {ComponentClient, UserAdvertiseStore, kMachine, kSuiteSharedRuntime, kOther, 0, true, true},
    {UninstallEntry, UserAdvertiseStore, NULL, kOther, NULL, KEY_WOW64_32KEY, false, true},
};

const InstallerRecord kMeetingRecords[] = {
    {Advertised, UserAdvertiseStore, NULL, kMeetingMain, kMeetingUpgrade, 0, false, false},
    {AdvertisedProduct, ClassesAdvertiseStore, NULL, kMeetingMain, NULL, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, kMachine, kMeetingMain, NULL, 0, false, false},
    {UninstallEntry, UserAdvertiseStore, NULL, kMeetingMain, NULL, KEY_WOW64_32KEY, false, false},
    {Advertised, MachineAdvertiseStore, NULL, kMeetingFurther1, NULL, 0, false, false},
    {Advertised, UserAdvertiseStore, NULL, kMeetingFurther2, NULL, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, kMachine, kMeetingFurther2, NULL, 0, false, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kMeetingComponent, kMeetingFurther2, 0, false, false},
};

// The agent's family.
const wchar_t kAgentMain[] = L"2834A5C539C321C4286F6EFD3E20D6AC";
const wchar_t kAgentUpgrade[] = L"1FF9B002735E18B4FB584E5BC7D1AF45";
const wchar_t kAgentFurther[] = L"35E133BAEAE85BD4FAE3CEE8A40E890F";
const wchar_t kAgentExtra[] = L"F6EBE6BE74298FF4FA0055F362C97CF9";   // {EB6EBE6F-9247-4FF8-AF00-553F269CC79F}
const wchar_t kAgentPartner[] = L"36AE70E1C425F89449CD777AE20D5DA0"; // another vendor's client
const wchar_t kAgentOldBuild[] = L"0B7D1E9A4C3F52E46A18D9C07E5B3F21"; // a build no table names
const wchar_t* const kAgentComponents[] = {
    L"CF9B7B22D21E40642A691D0A88A0EF6A", L"BD60564297F4A2D468734B5E33807299", L"80335335C441475409FEFEA9D215405E",
    L"49828BAE36F175E4BBAE1DB8C7671291", L"2FAFD7782CD32234490B08ADB2CEFA87", L"3E08DE37BF7CD5049B1FEDF3261BCB7C",
    L"52A6C13B359E29B4CB6B65186BDD5FE9", L"4819E247A8878F547BDB3C3E7E83B860", L"598BAE8B122BA3E48A7588017BE6DC39",
    L"CA8FC57B48F97214991DDA71EAD8366F", L"452E149747068E948B78462E78CF19F3", L"3F7FE206E1BB3794A881B468F75F265B",
    L"8A69EAB228A3B0448BF12B4DAEC87208",
};

const InstallerRecord kAgentRecords[] = {
    {Advertised, UserAdvertiseStore, NULL, kAgentMain, kAgentUpgrade, 0, false, false},
    {Advertised, MachineAdvertiseStore, NULL, kAgentMain, kAgentUpgrade, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, kMachine, kAgentMain, NULL, 0, false, false},
    {UserDataProduct, UserAdvertiseStore, NULL, kAgentMain, NULL, 0, false, false},
    {UninstallEntry, UserAdvertiseStore, NULL, kAgentMain, NULL, KEY_WOW64_32KEY, false, false},
    {UninstallEntry, UserAdvertiseStore, NULL, kAgentExtra, NULL, KEY_WOW64_32KEY, false, false},
    {UninstallEntry, UserAdvertiseStore, NULL, kAgentExtra, NULL, KEY_WOW64_64KEY, false, false},
    {Advertised, MachineAdvertiseStore, NULL, kAgentFurther, NULL, 0, false, false},
    {ComponentClient, UserAdvertiseStore, kMachine, kAgentComponents[0], kAgentPartner, 0, false, false},
};

// The client each of the agent's components lists under a SID.
const wchar_t* AgentComponentClient(const std::wstring& sid)
{
    return sid == kMachine ? kAgentMain : kAgentOldBuild;
}

std::wstring SidOf(const InstallerRecord& record)
{
    return record.sid ? std::wstring(record.sid) : UserSid();
}

bool WriteRecord(const InstallerRecord& record)
{
    switch (record.kind) {
    case Advertised:
        return WriteAdvertisedProduct(record.store, record.code, record.second ? record.second : L"");
    case AdvertisedProduct:
        return qxtest::SetRegString(AdvertiseRoot(record.store),
                                    AdvertisePath(record.store, std::wstring(L"Products\\") + record.code),
                                    L"ProductName", L"Product", KEY_WOW64_64KEY);
    case MachineUpgrade:
        return WriteMachineUpgradeCode(record.code, record.second);
    case UserDataProduct:
        return WriteUserDataProduct(SidOf(record), record.code);
    case ComponentClient:
        return WriteComponentClient(SidOf(record), record.code, record.second);
    case UninstallEntry:
        return WriteUninstallEntry(BracedOf(record.code), record.view);
    }
    return false;
}

void AddValueTrace(std::vector<Trace>* traces, const wchar_t* part, const std::wstring& key,
                   const std::wstring& name, bool canary)
{
    Trace trace = {part, L"HKLM\\" + key + L" (64-bit view) value " + name,
                   qxtest::RegValueExists(HKEY_LOCAL_MACHINE, key, name, KEY_WOW64_64KEY), canary};
    traces->push_back(trace);
}

void TraceRecord(std::vector<Trace>* traces, const wchar_t* part, const InstallerRecord& record)
{
    switch (record.kind) {
    case Advertised:
    case AdvertisedProduct: {
        // Under Wine the merged classes view is the machine store's key.
        AdvertiseStore store = record.store == ClassesAdvertiseStore ? MachineAdvertiseStore : record.store;
        HKEY root = AdvertiseRoot(store);
        std::wstring products = AdvertisePath(store, std::wstring(L"Products\\") + record.code);
        AddKeyTrace(traces, part, root, products, KEY_WOW64_64KEY, record.canary);
        if (record.kind == AdvertisedProduct)
            break;
        AddKeyTrace(traces, part, root, AdvertisePath(store, std::wstring(L"Features\\") + record.code),
                    KEY_WOW64_64KEY, record.canary);
        if (record.second)
            AddKeyTrace(traces, part, root, AdvertisePath(store, std::wstring(L"UpgradeCodes\\") + record.second),
                        KEY_WOW64_64KEY, record.canary);
        break;
    }
    case MachineUpgrade:
        AddKeyTrace(traces, part, HKEY_LOCAL_MACHINE, MachineUpgradeCodePath(record.code), KEY_WOW64_64KEY,
                    record.canary);
        break;
    case UserDataProduct:
        AddKeyTrace(traces, part, HKEY_LOCAL_MACHINE, UserDataPath(SidOf(record), std::wstring(L"Products\\") + record.code),
                    KEY_WOW64_64KEY, record.canary);
        break;
    case ComponentClient: {
        std::wstring key = UserDataPath(SidOf(record), std::wstring(L"Components\\") + record.code);
        AddValueTrace(traces, part, key, record.second, record.canary);
        AddKeyTrace(traces, part, HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, record.keyStays);
        break;
    }
    case UninstallEntry:
        AddKeyTrace(traces, part, HKEY_LOCAL_MACHINE, UninstallPath(BracedOf(record.code)), record.view,
                    record.canary);
        break;
    }
}

template <size_t N>
bool WriteRecords(const InstallerRecord (&records)[N])
{
    bool ok = true;
    for (size_t i = 0; i < N; ++i)
        ok = WriteRecord(records[i]) && ok;
    return ok;
}

template <size_t N>
void TraceRecords(std::vector<Trace>* traces, const wchar_t* part, const InstallerRecord (&records)[N])
{
    for (size_t i = 0; i < N; ++i)
        TraceRecord(traces, part, records[i]);
}

const wchar_t kSuiteRecordsPartName[] = L"installerrecords";
const wchar_t kMeetingRecordsPartName[] = L"meetinginstallerrecords";
const wchar_t kAgentRecordsPartName[] = L"agentinstallerrecords";

bool InstallSuiteRecords()
{
    return WriteRecords(kSuiteRecords);
}

void InventorySuiteRecords(std::vector<Trace>* traces)
{
    TraceRecords(traces, kSuiteRecordsPartName, kSuiteRecords);
}

bool InstallMeetingRecords()
{
    return WriteRecords(kMeetingRecords);
}

void InventoryMeetingRecords(std::vector<Trace>* traces)
{
    TraceRecords(traces, kMeetingRecordsPartName, kMeetingRecords);
}

bool InstallAgentRecords()
{
    bool ok = WriteRecords(kAgentRecords);
    const std::wstring sids[] = {kMachine, UserSid()};
    for (const std::wstring& sid : sids) {
        for (const wchar_t* component : kAgentComponents)
            ok = WriteComponentClient(sid, component, AgentComponentClient(sid)) && ok;
    }
    return ok;
}

void InventoryAgentRecords(std::vector<Trace>* traces)
{
    TraceRecords(traces, kAgentRecordsPartName, kAgentRecords);
    const std::wstring sids[] = {kMachine, UserSid()};
    for (const std::wstring& sid : sids) {
        for (const wchar_t* component : kAgentComponents) {
            std::wstring key = UserDataPath(sid, std::wstring(L"Components\\") + component);
            AddValueTrace(traces, kAgentRecordsPartName, key, AgentComponentClient(sid), false);
            AddKeyTrace(traces, kAgentRecordsPartName, HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, false);
        }
    }
}

} // namespace

extern const RigPart kInstallerRecordsPart = {kSuiteRecordsPartName, InstallSuiteRecords, InventorySuiteRecords};
extern const RigPart kMeetingInstallerRecordsPart = {kMeetingRecordsPartName, InstallMeetingRecords, InventoryMeetingRecords};
extern const RigPart kAgentInstallerRecordsPart = {kAgentRecordsPartName, InstallAgentRecords, InventoryAgentRecords};

} // namespace rig
