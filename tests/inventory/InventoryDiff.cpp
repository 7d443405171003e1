#include "InventoryDiff.h"
#include <windows.h>
#include <map>
#include <set>

namespace inventory {

namespace {

const wchar_t kUserHive[] = L"HKU\\S-1-5-21-0-0-0-1000";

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

// The place an identity names, in one spelling for snapshots, the rig's lists
// and the removal log: upper case, the 32-bit view's "WOW6432NODE" dropped,
// the current user's hive as "HKCU", no kind prefix and no value name.
std::wstring Place(const std::wstring& identity)
{
    std::wstring text = identity;
    size_t bar = text.find(L'|');
    std::wstring kind = bar == std::wstring::npos ? L"" : text.substr(0, bar);
    if (bar != std::wstring::npos)
        text = text.substr(bar + 1);
    if (kind == L"value") {
        size_t last = text.rfind(L'|');
        if (last != std::wstring::npos)
            text = text.substr(0, last) + L"\\[" + text.substr(last + 1) + L"]";
    }
    text = Upper(text);
    if (StartsWith(text, Upper(kUserHive)))
        text = L"HKCU" + text.substr(wcslen(kUserHive));
    size_t node = text.find(L"\\WOW6432NODE");
    if (node != std::wstring::npos)
        text.erase(node, 12);
    return text;
}

// A rig list entry ("HKLM\key (32-bit view)") or a log path ("HKLM(32)\key") as a place.
std::wstring PlaceOfListed(const std::wstring& listed)
{
    std::wstring text = Upper(listed);
    const wchar_t* suffixes[] = {L" (32-BIT VIEW)", L" (64-BIT VIEW)"};
    for (int i = 0; i < 2; ++i) {
        size_t at = text.find(suffixes[i]);
        if (at != std::wstring::npos && at + wcslen(suffixes[i]) == text.size())
            text.erase(at);
    }
    const wchar_t* views[] = {L"HKLM(32)", L"HKLM(64)"};
    for (int i = 0; i < 2; ++i) {
        if (StartsWith(text, views[i]))
            text = L"HKLM" + text.substr(8);
    }
    if (StartsWith(text, L"HKCR\\"))
        text = L"HKLM\\SOFTWARE\\CLASSES\\" + text.substr(5);
    size_t node = text.find(L"\\WOW6432NODE");
    if (node != std::wstring::npos)
        text.erase(node, 12);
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

struct LogFact {
    std::wstring action;
    std::wstring detail;
};

// place -> the last thing the log said of it.
std::map<std::wstring, LogFact> ReadLog(const std::string& log)
{
    std::map<std::wstring, LogFact> facts;
    std::wstring text = Wide(log);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[line.size() - 1] == L'\r')
            line.erase(line.size() - 1);
        std::vector<std::wstring> fields;
        size_t from = 0;
        for (;;) {
            size_t tab = line.find(L'\t', from);
            fields.push_back(line.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from));
            if (tab == std::wstring::npos)
                break;
            from = tab + 1;
        }
        if (fields.size() < 5 || fields[2] == L"timed")
            continue;
        LogFact fact = {fields[2], fields.size() > 5 ? fields[5] : L""};
        facts[PlaceOfListed(fields[4])] = fact;
    }
    return facts;
}

std::wstring Number(size_t value)
{
    wchar_t text[32];
    swprintf(text, 32, L"%u", static_cast<unsigned>(value));
    return text;
}

} // namespace

Comparison CompareSnapshots(const Snapshot& before, const Snapshot& installed, const Snapshot& afterRun,
                            const Snapshot& afterRestart, const std::vector<std::wstring>& canaryPaths,
                            const std::string& removalLog)
{
    Comparison result;
    result.suiteTraces = result.canaries = result.removedByRun = result.removedAtRestart = 0;
    std::vector<std::wstring> canaryPlaces;
    for (size_t i = 0; i < canaryPaths.size(); ++i)
        canaryPlaces.push_back(PlaceOfListed(canaryPaths[i]));
    std::map<std::wstring, LogFact> facts = ReadLog(removalLog);

    // Places that stay on purpose after the restart: canaries and what the log kept.
    std::vector<std::wstring> keptPlaces = canaryPlaces;
    for (std::map<std::wstring, LogFact>::const_iterator it = facts.begin(); it != facts.end(); ++it) {
        if (it->second.action == L"kept")
            keptPlaces.push_back(it->first);
    }

    std::wstring leftText, canaryText, outsideText;
    for (Snapshot::const_iterator it = installed.begin(); it != installed.end(); ++it) {
        const std::wstring& id = it->first;
        Snapshot::const_iterator old = before.find(id);
        bool added = old == before.end();
        bool changed = !added && old->second != it->second;
        std::wstring place = Place(id);
        bool canary = false;
        for (size_t c = 0; c < canaryPlaces.size() && !canary; ++c)
            canary = IsAtOrBelow(place, canaryPlaces[c]);
        Snapshot::const_iterator run = afterRun.find(id);
        Snapshot::const_iterator restart = afterRestart.find(id);

        if (!added && !changed) {
            // The machine as it was: nothing of it may change.
            if (restart == afterRestart.end() || restart->second != it->second) {
                std::wstring now = restart == afterRestart.end() ? L"gone" : restart->second;
                result.changedOutside.push_back(id);
                outsideText += L"  " + id + L"\n      was " + it->second + L", now " + now + L"\n";
            }
            continue;
        }
        if (canary) {
            ++result.canaries;
            if (restart == afterRestart.end() || restart->second != it->second) {
                std::wstring now = restart == afterRestart.end() ? L"gone" : restart->second;
                result.changedCanaries.push_back(id);
                canaryText += L"  " + id + L"\n      was " + it->second + L", now " + now + L"\n";
            }
            continue;
        }
        ++result.suiteTraces;
        // Gone, or (for a value the suite changed) back to what it was.
        bool goneAfterRun = added ? run == afterRun.end() : (run != afterRun.end() && run->second == old->second);
        bool goneAfterRestart =
            added ? restart == afterRestart.end() : (restart != afterRestart.end() && restart->second == old->second);
        if (goneAfterRun && goneAfterRestart) {
            ++result.removedByRun;
            continue;
        }
        if (goneAfterRestart) {
            ++result.removedAtRestart;
            continue;
        }
        // Left: a place that holds a kept one, or that a rule kept, is explained.
        std::wstring why;
        std::map<std::wstring, LogFact>::const_iterator fact = facts.find(place);
        if (fact != facts.end() && fact->second.action == L"kept")
            why = L"kept: " + fact->second.detail;
        for (size_t k = 0; k < keptPlaces.size() && why.empty(); ++k) {
            if (IsAtOrBelow(keptPlaces[k], place) && keptPlaces[k] != place)
                why = L"holds " + keptPlaces[k] + L", which stays";
            else if (IsAtOrBelow(place, keptPlaces[k]))
                why = L"below " + keptPlaces[k] + L", which stays";
        }
        if (why.empty()) {
            std::wstring said = fact != facts.end() ? L" (the log says: " + fact->second.action +
                                                          (fact->second.detail.empty() ? L"" : L", " + fact->second.detail) + L")"
                                                    : L" (the log says nothing of it)";
            result.unexplained.push_back(id);
            leftText += L"  UNEXPLAINED  " + id + said + L"\n";
        } else {
            result.kept.push_back(id + L"  [" + why + L"]");
            leftText += L"  kept         " + id + L"  [" + why + L"]\n";
        }
    }
    // Entries of the machine that the installation did not have and the run added.
    for (Snapshot::const_iterator it = afterRestart.begin(); it != afterRestart.end(); ++it) {
        if (installed.find(it->first) == installed.end() && before.find(it->first) == before.end()) {
            result.changedOutside.push_back(it->first);
            outsideText += L"  " + it->first + L"\n      appeared: " + it->second + L"\n";
        }
    }

    result.report = L"The installation added or changed " + Number(result.suiteTraces) + L" entries of the suite and " +
                    Number(result.canaries) + L" canary entries.\n" + L"The run removed " +
                    Number(result.removedByRun) + L"; the restart removed " + Number(result.removedAtRestart) +
                    L" more.\n" + L"Left after the restart: " + Number(result.kept.size() + result.unexplained.size()) +
                    L" (" + Number(result.unexplained.size()) + L" unexplained)\n" + leftText +
                    L"Canaries changed: " + Number(result.changedCanaries.size()) + L"\n" + canaryText +
                    L"Other entries of the machine changed: " + Number(result.changedOutside.size()) + L"\n" +
                    outsideText;
    return result;
}

} // namespace inventory
