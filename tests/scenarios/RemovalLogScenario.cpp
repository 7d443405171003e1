// The removal log of one unattended run of the whole rig against what the run
// did: every trace of the suite that the run removed, queued or kept is named
// in the log (a removed folder or key names everything below it), and
// everything the log says was removed is gone. The log reads as a report: a
// header, keys with their root, folders as folders, each kept entry once, and
// a summary that counts what the lines say and what the machine shows.
#include <gtest/gtest.h>
#include "MachineSnapshot.h"
#include "Rig.h"
#include "ScenarioSupport.h"
#include <msi.h>
#include <map>
#include <set>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

const wchar_t kUserHive[] = L"HKU\\S-1-5-21-0-0-0-1000";

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void DropWow64Node(std::wstring* text)
{
    size_t node = text->find(L"\\WOW6432NODE");
    if (node != std::wstring::npos)
        text->erase(node, 12);
}

// A snapshot identity as a place: upper case, the current user's hive as
// "HKCU", a value as "key\[name]", the 32-bit view's node dropped; services,
// printers, products and the like by kind and name.
std::wstring PlaceOfIdentity(const std::wstring& identity)
{
    size_t bar = identity.find(L'|');
    std::wstring kind = identity.substr(0, bar);
    std::wstring text = identity.substr(bar + 1);
    if (kind == L"value") {
        size_t last = text.rfind(L'|');
        text = text.substr(0, last) + L"\\[" + text.substr(last + 1) + L"]";
    } else if (kind == L"driver") {
        kind += L"|";
        text = text.substr(text.rfind(L'|') + 1);
        text = kind + text;
    } else if (kind != L"file" && kind != L"dir" && kind != L"key") {
        text = kind + L"|" + text;
    }
    text = ToUpperAscii(text);
    if (StartsWith(text, ToUpperAscii(kUserHive)))
        text = L"HKCU" + text.substr(wcslen(kUserHive));
    DropWow64Node(&text);
    return text;
}

// What a log line names, in the spelling of PlaceOfIdentity.
std::wstring PlaceOfLogged(const std::wstring& kind, const std::wstring& what)
{
    std::wstring text = ToUpperAscii(what);
    if (kind == L"key" || kind == L"value") {
        if (StartsWith(text, L"HKLM(32)") || StartsWith(text, L"HKLM(64)"))
            text = L"HKLM" + text.substr(8);
        if (StartsWith(text, L"HKCR\\"))
            text = L"HKLM\\SOFTWARE\\CLASSES\\" + text.substr(5);
        DropWow64Node(&text);
        return text;
    }
    if (kind == L"file" || kind == L"folder")
        return text;
    return ToUpperAscii(kind) + L"|" + text;
}

struct LoggedPlaces {
    std::set<std::wstring> removed;  // removed, or scheduled at restart
    std::set<std::wstring> named;    // named by any line
};

LoggedPlaces ReadLog(const std::string& log)
{
    LoggedPlaces places;
    std::wstring text = FromUtf8(log);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 2;
        std::vector<std::wstring> fields;
        for (size_t from = 0;;) {
            size_t tab = line.find(L'\t', from);
            fields.push_back(line.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from));
            if (tab == std::wstring::npos)
                break;
            from = tab + 1;
        }
        if (fields.size() < 5 || fields[2] == L"timed" || fields[4].empty())
            continue;
        std::wstring place = PlaceOfLogged(fields[3], fields[4]);
        places.named.insert(place);
        if (fields[2] == L"removed")
            places.removed.insert(place);
    }
    return places;
}

// A rig trace ("C:\\...", "HKLM\\key (32-bit view)", "HKLM\\key (64-bit view)
// value name", "printer name", "driver name (environment)", "port name",
// "service name") as a place.
std::wstring PlaceOfTrace(const std::wstring& what)
{
    const wchar_t* kinds[] = {L"printer ", L"driver ", L"port ", L"service "};
    for (const wchar_t* kind : kinds) {
        if (StartsWith(what, kind)) {
            std::wstring name = what.substr(wcslen(kind));
            size_t environment = name.find(L" (");
            if (environment != std::wstring::npos && name.back() == L')')
                name.erase(environment);
            return PlaceOfLogged(std::wstring(kind, wcslen(kind) - 1), name);
        }
    }
    std::wstring text = what, value;
    size_t valueAt = text.find(L" value ");
    if (valueAt != std::wstring::npos) {
        value = text.substr(valueAt + 7);
        text.erase(valueAt);
    }
    const wchar_t* suffixes[] = {L" (32-bit view)", L" (64-bit view)"};
    for (const wchar_t* suffix : suffixes) {
        size_t at = text.find(suffix);
        if (at != std::wstring::npos && at + wcslen(suffix) == text.size())
            text.erase(at);
    }
    std::wstring place = PlaceOfLogged(L"key", text);
    return value.empty() ? place : place + L"\\[" + ToUpperAscii(value) + L"]";
}

// The spooler keeps a printer's and a driver's settings in keys of its own:
// a removed printer or driver names them.
std::wstring SpoolerPlace(const std::wstring& place)
{
    const std::wstring printers = L"HKLM\\SYSTEM\\CURRENTCONTROLSET\\CONTROL\\PRINT\\PRINTERS\\";
    const std::wstring environments = L"HKLM\\SYSTEM\\CURRENTCONTROLSET\\CONTROL\\PRINT\\ENVIRONMENTS\\";
    if (StartsWith(place, printers))
        return L"PRINTER|" + place.substr(printers.size(), place.find(L'\\', printers.size()) - printers.size());
    const std::wstring drivers = L"\\DRIVERS\\VERSION-3\\";
    size_t at = place.find(drivers);
    if (StartsWith(place, environments) && at != std::wstring::npos) {
        size_t name = at + drivers.size();
        return L"DRIVER|" + place.substr(name, place.find(L'\\', name) - name);
    }
    return L"";
}

bool NamedAtOrAbove(const std::set<std::wstring>& places, const std::wstring& place)
{
    std::wstring spooler = SpoolerPlace(place);
    if (!spooler.empty() && places.count(spooler))
        return true;
    for (std::wstring prefix = place;;) {
        if (places.count(prefix))
            return true;
        size_t cut = prefix.find_last_of(L"\\|");
        if (cut == std::wstring::npos || cut == 0)
            return false;
        prefix.erase(cut);
    }
}

// A place left behind is also accounted for when the log names something
// below it: a folder or key stays because of what it still holds.
bool NamedAtOrBelow(const std::set<std::wstring>& places, const std::wstring& place)
{
    std::set<std::wstring>::const_iterator below = places.lower_bound(place + L"\\");
    return NamedAtOrAbove(places, place)
           || (below != places.end() && StartsWith(*below, place + L"\\"));
}

// The suite's entries of a snapshot: at or below a trace that the rig lists
// and that is no canary, and not at or below a canary.
struct SuiteTraces {
    std::set<std::wstring> traces;
    std::set<std::wstring> canaries;
    bool Holds(const std::wstring& place) const
    {
        return NamedAtOrAbove(traces, place) && !NamedAtOrAbove(canaries, place);
    }
};

// The suite's places after the installation, split by what the run did.
struct RunEffect {
    std::set<std::wstring> gone;
    std::set<std::wstring> left;
};

RunEffect EffectOfRun(const inventory::Snapshot& installed, const inventory::Snapshot& afterRun,
                      const SuiteTraces& suite)
{
    RunEffect effect;
    for (inventory::Snapshot::const_iterator it = installed.begin(); it != installed.end(); ++it) {
        std::wstring place = PlaceOfIdentity(it->first);
        if (inventory::IsChurn(it->first) || !suite.Holds(place))
            continue;
        if (afterRun.count(it->first))
            effect.left.insert(place);
        else
            effect.gone.insert(place);
    }
    return effect;
}

// The key files of the installed products' components, each with its
// product: Windows Installer removes them with the product, and the log
// names the product.
std::map<std::wstring, std::wstring> InstallerKeyFiles()
{
    std::map<std::wstring, std::wstring> products;
    wchar_t component[39];
    for (DWORD c = 0; MsiEnumComponentsW(c, component) == ERROR_SUCCESS; ++c) {
        wchar_t product[39];
        for (DWORD p = 0; MsiEnumClientsW(component, p, product) == ERROR_SUCCESS; ++p) {
            wchar_t path[MAX_PATH];
            DWORD chars = MAX_PATH;
            if (MsiGetComponentPathW(product, component, path, &chars) == INSTALLSTATE_LOCAL)
                products[ToUpperAscii(path)] = PlaceOfLogged(L"product", product);
        }
    }
    return products;
}

std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    for (size_t from = 0;;) {
        size_t tab = line.find(L'\t', from);
        fields.push_back(line.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from));
        if (tab == std::wstring::npos)
            return fields;
        from = tab + 1;
    }
}

// The number after label in text ("removed 12"), -1 when it is not there.
long NumberAfter(const std::wstring& text, const std::wstring& label)
{
    size_t at = text.find(label + L" ");
    return at == std::wstring::npos ? -1 : wcstol(text.c_str() + at + label.size() + 1, NULL, 10);
}

// The log's form: the header first, every action line with a key that has
// its root, no "file" that is a folder, no kept entry twice for one rule, and
// a summary whose counts are the lines' and the machine's.
void ExpectTheLogReadsAsAReport(const std::string& log, const inventory::Snapshot& afterRun)
{
    std::vector<std::wstring> lines = Split(FromUtf8(log), L'\n');
    for (std::wstring& line : lines) {
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines.front().find(L"# qxcliun removal log: qxcliun ")) << ToUtf8(lines.front());
    EXPECT_NE(std::wstring::npos, lines.front().find(L", command line: v_meet")) << ToUtf8(lines.front());

    std::map<std::wstring, long> counted;
    std::set<std::wstring> kept;
    std::wstring rootless, repeated, folderAsFile, summary;
    std::map<std::wstring, long> rules;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (line.compare(0, 11, L"# summary: ") == 0) {
            summary = line;
            continue;
        }
        if (line.compare(0, 7, L"# kept ") == 0) {
            size_t colon = line.find(L": ");
            if (colon != std::wstring::npos)
                rules[line.substr(colon + 2)] = wcstol(line.c_str() + 7, NULL, 10);
            continue;
        }
        if (line.compare(0, 2, L"# ") == 0)
            continue;
        EXPECT_TRUE(summary.empty()) << "an action after the summary: " << ToUtf8(line);
        std::vector<std::wstring> f = Fields(line);
        if (f.size() < 5)
            continue;
        ++counted[f[2]];
        // A name right below the classes root, which Windows merges from the
        // machine's and the user's classes, keeps the root's own name.
        bool classesRoot = StartsWith(f[4], L"HKCR\\") && f[4].find(L'\\', 5) == std::wstring::npos;
        if ((f[3] == L"key" || f[3] == L"value") && !classesRoot
            && !(StartsWith(f[4], L"HKLM\\") || StartsWith(f[4], L"HKLM(32)\\") || StartsWith(f[4], L"HKCU\\")
                 || StartsWith(f[4], L"HKU\\")))
            rootless += line + L"\n";
        if (f[3] == L"file" && FolderExists(f[4]))
            folderAsFile += line + L"\n";
        if (f[2] == L"kept" && !kept.insert(f[3] + L"\t" + f[4] + L"\t" + (f.size() > 5 ? f[5] : L"")).second)
            repeated += line + L"\n";
    }
    EXPECT_TRUE(rootless.empty()) << "keys without their root:\n" << ToUtf8(rootless);
    EXPECT_EQ(std::string::npos, log.find("(key)"));
    EXPECT_EQ(std::string::npos, log.find("Wow6432Node"));
    EXPECT_TRUE(folderAsFile.empty()) << "folders logged as files:\n" << ToUtf8(folderAsFile);
    EXPECT_TRUE(repeated.empty()) << "kept lines written again:\n" << ToUtf8(repeated);

    ASSERT_FALSE(summary.empty()) << "no summary";
    long pending = 0;
    for (inventory::Snapshot::const_iterator it = afterRun.begin(); it != afterRun.end(); ++it)
        pending += it->first.compare(0, 8, L"pending|") == 0;
    const wchar_t* actions[] = {L"removed", L"queued", L"scheduled", L"kept", L"refused"};
    for (const wchar_t* action : actions)
        EXPECT_EQ(counted[action], NumberAfter(summary, action)) << ToUtf8(action) << ": " << ToUtf8(summary);
    EXPECT_EQ(pending, NumberAfter(summary, L"scheduled")) << "the pending renames the run left";
    long byRule = 0;
    for (const auto& rule : rules)
        byRule += rule.second;
    EXPECT_EQ(counted[L"kept"], byRule);
    EXPECT_EQ(0, NumberAfter(summary, L"failed")) << ToUtf8(summary);
    EXPECT_NE(std::wstring::npos, summary.find(pending ? L"restart needed: yes" : L"restart needed: no"));
    EXPECT_NE(std::wstring::npos, summary.find(L", exit code 0"));
}

TEST(RemovalLogScenario, TheLogOfAFullRunNamesWhatTheRunDidAndNothingElseAsRemoved)
{
    ASSERT_TRUE(rig::InstallAll());
    SuiteTraces suite;
    for (const rig::Trace& trace : rig::Inventory()) {
        if (trace.present)
            (trace.canary ? suite.canaries : suite.traces).insert(PlaceOfTrace(trace.what));
    }
    inventory::Snapshot installed = inventory::TakeSnapshot();
    std::map<std::wstring, std::wstring> keyFiles = InstallerKeyFiles();

    scenario::RemovalLogFile runLog(L"full-run-removal-log.txt");
    const std::wstring& logPath = runLog.Path();
    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    if (prompt)
        PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(20000));
    inventory::Snapshot afterRun = inventory::TakeSnapshot();
    std::string log = runLog.Text();
    ASSERT_FALSE(log.empty());
    MakeFolders(TestBinFile(L"keep"));
    CopyFileTo(logPath, TestBinFile(L"keep\\full-run-removal.log"));

    LoggedPlaces logged = ReadLog(log);
    RunEffect effect = EffectOfRun(installed, afterRun, suite);
    ASSERT_FALSE(effect.gone.empty());

    std::wstring unnamedGone, unnamedLeft, removedButThere;
    for (const std::wstring& place : effect.gone) {
        std::map<std::wstring, std::wstring>::const_iterator product = keyFiles.find(place);
        if (!NamedAtOrAbove(logged.removed, place)
            && (product == keyFiles.end() || !logged.removed.count(product->second)))
            unnamedGone += place + L"\n";
    }
    for (const std::wstring& place : effect.left) {
        if (!NamedAtOrBelow(logged.named, place))
            unnamedLeft += place + L"\n";
    }
    std::set<std::wstring> present;
    for (inventory::Snapshot::const_iterator it = afterRun.begin(); it != afterRun.end(); ++it)
        present.insert(PlaceOfIdentity(it->first));
    for (const std::wstring& place : logged.removed) {
        if (present.count(place))
            removedButThere += place + L"\n";
    }
    EXPECT_TRUE(unnamedGone.empty()) << "gone, but no removal in the log names it:\n" << ToUtf8(unnamedGone);
    EXPECT_TRUE(unnamedLeft.empty()) << "left, and the log names it nowhere:\n" << ToUtf8(unnamedLeft);
    EXPECT_TRUE(removedButThere.empty()) << "the log says removed, but it is there:\n" << ToUtf8(removedButThere);
    ExpectTheLogReadsAsAReport(log, afterRun);
}

} // namespace
