/*
 * Stores the benchmark's entries as UTF-8 text, one per line with tabs between the fields, and
 * turns a view name into a registry root and access flag. Writer and reader share no format
 * definition, so they must change together: the writer adds the view whenever it is not empty,
 * while the reader expects one only for "key" and "keepkey". Lines that lack an expected tab are
 * skipped.
 */
#include "BenchManifest.h"
#include "TestSupport.h"
#include <windows.h>
#include <stdio.h>

namespace bench {

namespace {



} // namespace

bool WriteManifest(const std::vector<Entry>& entries)
{
    // Binary mode keeps a bare line feed, so no carriage return ends up in the paths read back.
    FILE* file = _wfopen(kManifestFile, L"wb");
    if (!file)
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::wstring line = entries[i].kind + L"\t";
        if (!entries[i].view.empty())
            line += entries[i].view + L"\t";
        line += entries[i].path + L"\n";
        std::string bytes = qxtest::ToUtf8(line);
        fwrite(bytes.data(), 1, bytes.size(), file);
    }
    fclose(file);
    return true;
}

std::vector<Entry> ReadManifest()
{
    std::vector<Entry> entries;
    std::string text = qxtest::ReadTextFile(kManifestFile);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::wstring line = qxtest::FromUtf8(text.substr(start, end - start));
        start = end + 1;
        size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos)
            continue;
        Entry entry;
        entry.kind = line.substr(0, tab);
        std::wstring rest = line.substr(tab + 1);
        if (entry.kind == L"key" || entry.kind == L"keepkey") {
            size_t second = rest.find(L'\t');
            if (second == std::wstring::npos)
                continue;
            entry.view = rest.substr(0, second);
            rest = rest.substr(second + 1);
        }
        entry.path = rest;
        entries.push_back(entry);
    }
    return entries;
}

// Any name other than HKCU and HKLM64 selects the 32-bit view of HKEY_LOCAL_MACHINE.
void ViewOf(const std::wstring& view, void** root, unsigned long* flag)
{
    if (view == L"HKCU") {
        *root = HKEY_CURRENT_USER;
        *flag = 0;
    } else {
        *root = HKEY_LOCAL_MACHINE;
        *flag = view == L"HKLM64" ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    }
}

} // namespace bench
