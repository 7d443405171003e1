#include "InventoryDiff.h"
#include <windows.h>
#include <map>
#include <set>

namespace inventory {

namespace {

std::wstring Upper(std::wstring text)
{
    if (!text.empty())
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void EraseWow64Node(std::wstring* text)
{
    size_t node = text->find(L"\\WOW6432NODE");
    if (node != std::wstring::npos)
        text->erase(node, 12);
}

// The place an identity names, in one spelling for snapshots, the rig's lists
// and the removal log: upper case, the 32-bit view's "WOW6432NODE" dropped,
// the current user's hive as "HKCU", a value as "KEY\[NAME]". Files, folders,
// keys and values lose their kind; other entries keep it ("PRINTER|NAME").
std::wstring Place(const std::wstring& identity)
{
    size_t bar = identity.find(L'|');
    std::wstring kind = bar == std::wstring::npos ? L"" : identity.substr(0, bar);
    if (kind != L"file" && kind != L"dir" && kind != L"key" && kind != L"value")
        return Upper(identity);
    std::wstring text = identity.substr(bar + 1);
    if (kind == L"value") {
        size_t last = text.rfind(L'|');
        if (last != std::wstring::npos)
            text = text.substr(0, last) + L"\\[" + text.substr(last + 1) + L"]";
    }
    text = Upper(text);
    std::wstring userHive = Upper(CurrentUserHive());
    if (StartsWith(text, userHive) && (text.size() == userHive.size() || text[userHive.size()] == L'\\'))
        text = L"HKCU" + text.substr(userHive.size());
    EraseWow64Node(&text);
    return text;
}

// A registry path of the snapshots in the removal log's notation, in its own
// case: the current user's hive as "HKCU", the 32-bit view's own keys (below
// a "Wow6432Node") as "HKLM(32)\..." without the node.
std::wstring RegistryNotation(const std::wstring& path)
{
    std::wstring text = path;
    std::wstring userHive = CurrentUserHive();
    if (Upper(text.substr(0, userHive.size())) == Upper(userHive)
        && (text.size() == userHive.size() || text[userHive.size()] == L'\\'))
        text = L"HKCU" + text.substr(userHive.size());
    std::wstring upper = Upper(text);
    for (size_t at = upper.find(L"\\WOW6432NODE"); at != std::wstring::npos; at = upper.find(L"\\WOW6432NODE", at + 1)) {
        if (at + 12 != upper.size() && upper[at + 12] != L'\\')
            continue;
        size_t root = text.find(L'\\');
        text.erase(at, 12);
        text.insert(root == std::wstring::npos ? text.size() : root, L"(32)");
        break;
    }
    return text;
}

// What an identity names, as the removal log writes it: "C:\...", a key's
// path, a value as "key\[name]", anything else as "kind name".
std::wstring ShownPath(const std::wstring& identity)
{
    size_t bar = identity.find(L'|');
    if (bar == std::wstring::npos)
        return identity;
    std::wstring kind = identity.substr(0, bar);
    std::wstring rest = identity.substr(bar + 1);
    if (kind == L"file" || kind == L"dir")
        return rest;
    if (kind == L"key")
        return RegistryNotation(rest);
    if (kind == L"value") {
        size_t last = rest.rfind(L'|');
        if (last != std::wstring::npos)
            return RegistryNotation(rest.substr(0, last)) + L"\\[" + rest.substr(last + 1) + L"]";
    }
    return kind + L" " + rest;
}

// An identity for a reader: its kind in the log's words and its path.
std::wstring Shown(const std::wstring& identity)
{
    size_t bar = identity.find(L'|');
    std::wstring kind = bar == std::wstring::npos ? L"" : identity.substr(0, bar);
    if (kind == L"file" || kind == L"key" || kind == L"value")
        return kind + L" " + ShownPath(identity);
    if (kind == L"dir")
        return L"folder " + ShownPath(identity);
    return ShownPath(identity);
}

// A path as a 32-bit program names it (a rig list entry, "HKLM\key (32-bit
// view)", or a log path, "HKLM(32)\key") as a place.
std::wstring PlaceOfListed(const std::wstring& listed)
{
    std::wstring text = Upper(listed);
    const wchar_t* suffixes[] = {L" (32-BIT VIEW)", L" (64-BIT VIEW)"};
    for (int i = 0; i < 2; ++i) {
        if (EndsWith(text, suffixes[i]))
            text.erase(text.size() - wcslen(suffixes[i]));
    }
    const wchar_t* views[] = {L"HKLM(32)", L"HKLM(64)"};
    for (int i = 0; i < 2; ++i) {
        if (StartsWith(text, views[i]))
            text = L"HKLM" + text.substr(8);
    }
    if (StartsWith(text, L"HKCR\\"))
        text = L"HKLM\\SOFTWARE\\CLASSES\\" + text.substr(5);
    // A value listed as "KEY [NAME]".
    size_t bracket = text.rfind(L" [");
    if (bracket != std::wstring::npos && EndsWith(text, L"]"))
        text.replace(bracket, 2, L"\\[");
    // A 32-bit program's system folder is the 32-bit one.
    if (StartsWith(text, L"C:\\WINDOWS\\SYSTEM32\\") || text == L"C:\\WINDOWS\\SYSTEM32")
        text = L"C:\\WINDOWS\\SYSWOW64" + text.substr(19);
    EraseWow64Node(&text);
    return text;
}

// place is prefix itself or below it.
bool IsAtOrBelow(const std::wstring& place, const std::wstring& prefix)
{
    return StartsWith(place, prefix) && (place.size() == prefix.size() || place[prefix.size()] == L'\\');
}

std::wstring Wide(const std::string& text)
{
    int chars = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0);
    std::wstring out(chars, L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], chars);
    return out;
}

std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
        if (at == std::wstring::npos)
            return parts;
        from = at + 1;
    }
}

// Windows Installer's packed form of a braced code: the first three groups
// reversed, the last two reversed by byte pairs.
std::wstring PackedCode(const std::wstring& braced)
{
    if (braced.size() != 38 || braced[0] != L'{' || braced[37] != L'}')
        return L"";
    std::wstring hex;
    for (size_t i = 1; i < 37; ++i) {
        if (braced[i] != L'-')
            hex += braced[i];
    }
    if (hex.size() != 32)
        return L"";
    std::wstring packed;
    const size_t groups[] = {8, 4, 4};
    size_t at = 0;
    for (int g = 0; g < 3; ++g) {
        packed += std::wstring(hex.rbegin() + (32 - at - groups[g]), hex.rbegin() + (32 - at));
        at += groups[g];
    }
    for (; at < 32; at += 2) {
        packed += hex[at + 1];
        packed += hex[at];
    }
    return packed;
}

// What the rig's canaries cover in the snapshots. The rig names files and keys
// by their paths, spooler objects, services and Path entries by kind and name,
// and a canary product by its Uninstall key, whose code also names the
// product's records in Windows Installer's stores.
struct Canaries {
    std::vector<std::wstring> places;
    std::set<std::wstring> codes;             // braced and packed product codes
    std::vector<std::wstring> pathEntries;
    std::vector<std::wstring> suitePlaces;    // the suite's own listed traces
    std::set<std::wstring> hosts;             // canary keys that hold listed traces of the suite

    bool IsSuiteListed(const std::wstring& place) const
    {
        for (size_t i = 0; i < suitePlaces.size(); ++i) {
            if (IsAtOrBelow(place, suitePlaces[i]))
                return true;
        }
        return false;
    }

    // A canary covers its tree; a canary key that holds traces of the suite
    // (a key of another owner where the suite put entries) covers only itself
    // and its own values: what else is below it may be the suite's.
    bool Covers(const std::wstring& place) const
    {
        for (size_t i = 0; i < places.size(); ++i) {
            if (!IsAtOrBelow(place, places[i]))
                continue;
            if (!hosts.count(places[i]))
                return true;
            if (place == places[i] || (StartsWith(place, places[i] + L"\\[") && !IsSuiteListed(place)))
                return true;
        }
        // A record that the rig lists as the suite's is the suite's, even
        // where it names a canary product (a planted per-user upgrade code).
        if (codes.empty() || IsSuiteListed(place))
            return false;
        std::wstring text = place;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'|' || text[i] == L'[' || text[i] == L']')
                text[i] = L'\\';
        }
        std::vector<std::wstring> parts = SplitText(text, L'\\');
        for (size_t i = 0; i < parts.size(); ++i) {
            if (codes.count(parts[i]))
                return true;
        }
        return false;
    }
};

// The place a listed trace of the suite names; spooler objects and the like are left out.
std::wstring PlaceOfTrace(const std::wstring& listed)
{
    std::wstring text = Upper(listed);
    if (!(StartsWith(text, L"HK") || (text.size() > 2 && text[1] == L':')))
        return L"";
    size_t value = text.find(L" VALUE ");
    if (value != std::wstring::npos)
        return PlaceOfListed(text.substr(0, value)) + L"\\[" + text.substr(value + 7) + L"]";
    if (EndsWith(text, L" VALUES"))
        return L"";
    return PlaceOfListed(text);
}

Canaries ReadCanaries(const std::vector<std::wstring>& listed)
{
    static const wchar_t kPrint[] = L"HKLM\\SYSTEM\\CURRENTCONTROLSET\\CONTROL\\PRINT\\";
    static const wchar_t kUserWindows[] = L"HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\";
    Canaries canaries;
    for (size_t i = 0; i < listed.size(); ++i) {
        std::wstring text = Upper(listed[i]);
        std::vector<std::wstring>& places = canaries.places;
        if (StartsWith(text, L"PRINTER ")) {
            std::wstring name = text.substr(8);
            places.push_back(L"PRINTER|" + name);
            places.push_back(kPrint + std::wstring(L"PRINTERS\\") + name);
            places.push_back(kUserWindows + std::wstring(L"DEVICES\\[") + name + L"]");
            places.push_back(kUserWindows + std::wstring(L"PRINTERPORTS\\[") + name + L"]");
        } else if (StartsWith(text, L"DRIVER ")) {
            std::wstring name = text.substr(7);
            if (EndsWith(name, L" (WINDOWS X64)"))
                name.erase(name.size() - 14);
            const wchar_t* environments[] = {L"WINDOWS NT X86", L"WINDOWS X64"};
            for (int e = 0; e < 2; ++e) {
                places.push_back(L"DRIVER|" + std::wstring(environments[e]) + L"|" + name);
                places.push_back(kPrint + std::wstring(L"ENVIRONMENTS\\") + environments[e] + L"\\DRIVERS\\VERSION-3\\" + name);
            }
        } else if (StartsWith(text, L"PORT ")) {
            places.push_back(L"PORT|" + text.substr(5));
            places.push_back(L"HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\PORTS\\[" + text.substr(5) + L"]");
        } else if (StartsWith(text, L"SERVICE ")) {
            places.push_back(L"SERVICE|" + text.substr(8));
            places.push_back(L"HKLM\\SYSTEM\\CURRENTCONTROLSET\\SERVICES\\" + text.substr(8));
        } else if (StartsWith(text, L"PATH ENTRY ")) {
            canaries.pathEntries.push_back(text.substr(11));
        } else {
            size_t value = text.find(L" VALUE ");
            if (value != std::wstring::npos) {
                places.push_back(PlaceOfListed(text.substr(0, value)) + L"\\[" + text.substr(value + 7) + L"]");
                continue;
            }
            std::wstring place = PlaceOfListed(text);
            places.push_back(place);
            size_t brace = place.rfind(L"\\{");
            if (brace != std::wstring::npos && place.find(L"\\UNINSTALL\\{") != std::wstring::npos) {
                std::wstring code = place.substr(brace + 1);
                canaries.codes.insert(code);
                if (!PackedCode(code).empty())
                    canaries.codes.insert(PackedCode(code));
            }
        }
    }
    return canaries;
}

// The text of a string value's state ("type 2, 40 bytes: "text""), or "" when it holds none.
std::wstring StringOfState(const std::wstring& state)
{
    size_t quote = state.find(L": \"");
    if (quote == std::wstring::npos || state.empty() || state[state.size() - 1] != L'"')
        return L"";
    return state.substr(quote + 3, state.size() - quote - 4);
}

std::wstring PathEntryKey(std::wstring entry)
{
    entry = Upper(entry);
    while (!entry.empty() && (entry[entry.size() - 1] == L'\\' || entry[entry.size() - 1] == L' '))
        entry.erase(entry.size() - 1);
    return entry;
}

// A list value (a Path) that the installation changed and that is not back as
// it was: explained when it holds every entry it held before, plus only
// canary entries. Returns the reason, or "" when the rule does not apply.
std::wstring ExplainListValue(const std::wstring& before, const std::wstring& now, const Canaries& canaries,
                              std::wstring* fault)
{
    std::wstring oldText = StringOfState(before), newText = StringOfState(now);
    if (oldText.find(L';') == std::wstring::npos && newText.find(L';') == std::wstring::npos)
        return L"";
    // Matched by their keys, shown as they are written.
    std::multimap<std::wstring, std::wstring> remaining;
    std::vector<std::wstring> newEntries = SplitText(newText, L';');
    for (size_t i = 0; i < newEntries.size(); ++i)
        remaining.insert(std::make_pair(PathEntryKey(newEntries[i]), newEntries[i]));
    std::vector<std::wstring> oldEntries = SplitText(oldText, L';');
    for (size_t i = 0; i < oldEntries.size(); ++i) {
        std::multimap<std::wstring, std::wstring>::iterator at = remaining.find(PathEntryKey(oldEntries[i]));
        if (at == remaining.end()) {
            *fault = L"lost its entry \"" + oldEntries[i] + L"\"";
            return L"";
        }
        remaining.erase(at);
    }
    std::wstring kept;
    for (std::multimap<std::wstring, std::wstring>::const_iterator it = remaining.begin(); it != remaining.end(); ++it) {
        if (it->first.empty())
            continue;
        bool canary = false;
        for (size_t c = 0; c < canaries.pathEntries.size() && !canary; ++c)
            canary = PathEntryKey(canaries.pathEntries[c]) == it->first;
        if (!canary) {
            *fault = L"still holds \"" + it->second + L"\"";
            return L"";
        }
        kept += (kept.empty() ? L"" : L", ") + it->second;
    }
    return L"holds the other vendor's entries " + kept + L", which stay";
}

// Folders of Windows itself that a fresh prefix may lack until something puts a file there.
bool IsSystemFolder(const std::wstring& place)
{
    static const wchar_t* const kFolders[] = {
        L"C:\\WINDOWS\\SYSTEM32\\DRIVERS",
        L"C:\\WINDOWS\\SYSWOW64\\DRIVERS",
        L"C:\\WINDOWS\\DOWNLOADED PROGRAM FILES",
        L"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\W32X86\\3",
        L"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3",
    };
    for (size_t i = 0; i < sizeof(kFolders) / sizeof(kFolders[0]); ++i) {
        if (place == kFolders[i])
            return true;
    }
    return false;
}

struct LogFact {
    std::wstring action;
    std::wstring detail;
};

// place -> the last thing the log said of it. shown gets the log's own text of each place.
std::map<std::wstring, LogFact> ReadLog(const std::string& log, std::map<std::wstring, std::wstring>* shown)
{
    std::map<std::wstring, LogFact> facts;
    std::vector<std::wstring> lines = SplitText(Wide(log), L'\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring line = lines[i];
        if (!line.empty() && line[line.size() - 1] == L'\r')
            line.erase(line.size() - 1);
        std::vector<std::wstring> fields = SplitText(line, L'\t');
        if (fields.size() < 5 || fields[2] == L"timed")
            continue;
        LogFact fact = {fields[2], fields.size() > 5 ? fields[5] : L""};
        std::wstring kind = fields[3];
        std::wstring place = PlaceOfListed(fields[4]);
        // Spooler objects, services and products are named as the snapshot names them.
        if (kind == L"printer" || kind == L"port" || kind == L"service" || kind == L"product")
            place = Upper(kind) + L"|" + place;
        facts[place] = fact;
        if (!shown->count(place))
            (*shown)[place] = fields[4];
    }
    return facts;
}

std::wstring Number(size_t value)
{
    wchar_t text[32];
    swprintf(text, 32, L"%u", static_cast<unsigned>(value));
    return text;
}

std::wstring SaidOf(const std::map<std::wstring, LogFact>& facts, const std::wstring& place)
{
    std::map<std::wstring, LogFact>::const_iterator fact = facts.find(place);
    if (fact == facts.end())
        return L"the log says nothing of it";
    return L"the log says: " + fact->second.action + (fact->second.detail.empty() ? L"" : L", " + fact->second.detail);
}

// A place as a reader sees it, its matching form when nothing shows it.
std::wstring ShownOf(const std::map<std::wstring, std::wstring>& shown, const std::wstring& place)
{
    std::map<std::wstring, std::wstring>::const_iterator found = shown.find(place);
    return found == shown.end() ? place : found->second;
}

} // namespace

Comparison CompareSnapshots(const Snapshot& before, const Snapshot& installed, const Snapshot& afterRun,
                            const Snapshot& afterRestart, const std::vector<std::wstring>& canaryPaths,
                            const std::vector<std::wstring>& tracePaths, const std::string& removalLog)
{
    Comparison result;
    result.suiteTraces = result.canaries = result.removedByRun = result.removedAtRestart = 0;
    Canaries canaries = ReadCanaries(canaryPaths);
    for (size_t i = 0; i < tracePaths.size(); ++i) {
        std::wstring place = PlaceOfTrace(tracePaths[i]);
        if (!place.empty())
            canaries.suitePlaces.push_back(place);
    }
    for (size_t c = 0; c < canaries.places.size(); ++c) {
        for (size_t t = 0; t < canaries.suitePlaces.size(); ++t) {
            if (IsAtOrBelow(canaries.suitePlaces[t], canaries.places[c]) && canaries.suitePlaces[t] != canaries.places[c])
                canaries.hosts.insert(canaries.places[c]);
        }
    }
    // Each place as a reader sees it: from the snapshots, then from the log.
    std::map<std::wstring, std::wstring> shown;
    const Snapshot* snapshots[] = {&before, &installed, &afterRun, &afterRestart};
    for (int i = 0; i < 4; ++i) {
        for (Snapshot::const_iterator it = snapshots[i]->begin(); it != snapshots[i]->end(); ++it)
            shown.insert(std::make_pair(Place(it->first), ShownPath(it->first)));
    }
    std::map<std::wstring, LogFact> facts = ReadLog(removalLog, &shown);

    // Places that stay on purpose after the restart: canaries and what the log kept.
    std::vector<std::wstring> keptPlaces = canaries.places;
    std::set<std::wstring> keptByRule;
    for (std::map<std::wstring, LogFact>::const_iterator it = facts.begin(); it != facts.end(); ++it) {
        if (it->second.action == L"kept") {
            keptPlaces.push_back(it->first);
            keptByRule.insert(it->first);
        }
    }
    // Canary entries that the snapshots hold, for the "holds a canary" rule.
    std::vector<std::wstring> canaryEntries;
    // Folders and keys the installation added for the suite: what appears in them later is the run's.
    std::set<std::wstring> suiteHolders;

    std::wstring leftText, restartText, canaryText, outsideText;
    for (Snapshot::const_iterator it = installed.begin(); it != installed.end(); ++it) {
        const std::wstring& id = it->first;
        Snapshot::const_iterator old = before.find(id);
        bool added = old == before.end();
        bool changed = !added && old->second != it->second;
        std::wstring place = Place(id);
        Snapshot::const_iterator run = afterRun.find(id);
        Snapshot::const_iterator restart = afterRestart.find(id);
        std::wstring now = restart == afterRestart.end() ? L"gone" : restart->second;

        if (!added && !changed) {
            // The machine as it was: nothing of it may change.
            if (now != it->second) {
                result.changedOutside.push_back(id);
                outsideText += L"  " + Shown(id) + L"\n      was " + it->second + L", now " + now + L"\n";
            }
            continue;
        }
        if (canaries.Covers(place)) {
            ++result.canaries;
            canaryEntries.push_back(place);
            if (now != it->second) {
                result.changedCanaries.push_back(id);
                canaryText += L"  " + Shown(id) + L"\n      was " + it->second + L", now " + now + L"\n";
            }
            continue;
        }
        ++result.suiteTraces;
        if (added && (StartsWith(id, L"dir|") || StartsWith(id, L"key|")))
            suiteHolders.insert(place);
        // Gone, or (for a value the suite changed) back to what it was.
        bool goneAfterRun = added ? run == afterRun.end() : (run != afterRun.end() && run->second == old->second);
        bool goneAfterRestart = added ? restart == afterRestart.end() : now == old->second;
        if (goneAfterRun && goneAfterRestart) {
            ++result.removedByRun;
            continue;
        }
        if (goneAfterRestart) {
            ++result.removedAtRestart;
            restartText += L"  " + Shown(id) + L"  [" + SaidOf(facts, place) + L"]\n";
            continue;
        }
        // Left: a place that a rule kept, or that holds a kept one, is explained.
        std::wstring why, fault;
        if (keptByRule.count(place))
            why = L"kept: " + facts[place].detail;
        if (why.empty() && !added)
            why = ExplainListValue(old->second, now, canaries, &fault);
        if (why.empty() && IsSystemFolder(place))
            why = L"a folder of Windows itself, which stays";
        for (size_t k = 0; k < keptPlaces.size() && why.empty() && fault.empty(); ++k) {
            if (IsAtOrBelow(keptPlaces[k], place) && keptPlaces[k] != place)
                why = L"holds " + ShownOf(shown, keptPlaces[k]) + L", which stays";
        }
        if (why.empty()) {
            result.unexplained.push_back(id);
            leftText += L"  UNEXPLAINED  " + Shown(id) + L" (" + (fault.empty() ? SaidOf(facts, place) : fault) + L")\n";
        } else {
            result.kept.push_back(id + L"  [" + why + L"]");
            leftText += L"  kept         " + Shown(id) + L"  [" + why + L"]\n";
        }
    }
    // A place that holds a canary entry which is not itself listed (a product's
    // records in a store the rig does not name) is explained by that entry.
    for (size_t u = 0; u < result.unexplained.size();) {
        std::wstring place = Place(result.unexplained[u]);
        std::wstring holder;
        for (size_t c = 0; c < canaryEntries.size() && holder.empty(); ++c) {
            if (IsAtOrBelow(canaryEntries[c], place) && canaryEntries[c] != place)
                holder = canaryEntries[c];
        }
        if (holder.empty()) {
            ++u;
            continue;
        }
        std::wstring line = L"  UNEXPLAINED  " + Shown(result.unexplained[u]) + L" (";
        size_t at = leftText.find(line);
        size_t end = leftText.find(L'\n', at);
        std::wstring why = L"  [holds " + ShownOf(shown, holder) + L", which stays]";
        leftText.replace(at, end - at, L"  kept         " + Shown(result.unexplained[u]) + why);
        result.kept.push_back(result.unexplained[u] + why);
        result.unexplained.erase(result.unexplained.begin() + u);
    }
    // Entries of the machine that the installation did not have and the run
    // added: in a folder or key of the suite they are the suite's leftovers.
    for (Snapshot::const_iterator it = afterRestart.begin(); it != afterRestart.end(); ++it) {
        if (installed.find(it->first) == installed.end() && before.find(it->first) == before.end()) {
            std::wstring place = Place(it->first);
            size_t slash = place.rfind(L'\\');
            if (slash != std::wstring::npos && suiteHolders.count(place.substr(0, slash))) {
                result.unexplained.push_back(it->first);
                leftText += L"  UNEXPLAINED  " + Shown(it->first) + L" (written during the run, " + SaidOf(facts, place) + L")\n";
                continue;
            }
            result.changedOutside.push_back(it->first);
            outsideText += L"  " + Shown(it->first) + L"\n      appeared: " + it->second + L"\n";
        }
    }

    result.report = L"The installation added or changed " + Number(result.suiteTraces) + L" entries of the suite and " +
                    Number(result.canaries) + L" canary entries.\n" + L"The run removed " +
                    Number(result.removedByRun) + L"; the restart removed " + Number(result.removedAtRestart) +
                    L" more.\n" + L"Left after the restart: " + Number(result.kept.size() + result.unexplained.size()) +
                    L" (" + Number(result.unexplained.size()) + L" unexplained); canaries changed: " +
                    Number(result.changedCanaries.size()) + L"; other entries of the machine changed: " +
                    Number(result.changedOutside.size()) + L"\n\n" + L"Left for the restart, gone after it:\n" +
                    restartText + L"\nLeft after the restart:\n" + leftText + L"\nCanaries changed: " +
                    Number(result.changedCanaries.size()) + L"\n" + canaryText +
                    L"\nOther entries of the machine changed: " + Number(result.changedOutside.size()) + L"\n" +
                    outsideText;
    return result;
}

} // namespace inventory
