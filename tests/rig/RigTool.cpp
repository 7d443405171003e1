// Lays the simulated suite into the prefix, and lists its traces.
//   rigtool.exe install [part...]   all parts when none is named
//   rigtool.exe inventory           one line per trace: "present|gone", canary mark, part, what
//   rigtool.exe in-use-file         the suite file that a running suite program holds, if any
//   rigtool.exe large-records N     install records with N file values, and the files they name
//   rigtool.exe snapshot FILE        a snapshot of the whole machine
//   rigtool.exe compare BEFORE INSTALLED RUN RESTART LOG REPORT
//                                   compares four snapshots (LOG: the run's removal log, or "-"),
//                                   writes the readable comparison to REPORT and prints its summary;
//                                   exit code 1 when anything is unexplained or a canary changed
#include "InventoryDiff.h"
#include "Rig.h"
#include "RigLargeRecords.h"
#include "TestSupport.h"
#include <windows.h>
#include <stdio.h>
#include <string>

static void PrintLine(const std::wstring& text)
{
    // Plain UTF-8 on standard output, so that the shell that runs us can show it.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string utf8(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, NULL, NULL);
    printf("%s\n", utf8.c_str());
    fflush(stdout);
}

int wmain(int argc, wchar_t** argv)
{
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"install") {
        bool ok = true;
        if (argc == 2) {
            ok = rig::InstallAll();
        } else {
            for (int i = 2; i < argc; ++i)
                ok = rig::InstallPart(argv[i]) && ok;
        }
        PrintLine(ok ? L"rig installed" : L"rig: some parts failed to install");
        return ok ? 0 : 1;
    }
    if (command == L"inventory") {
        std::vector<rig::Trace> traces = rig::Inventory();
        unsigned suite = 0, present = 0, canaries = 0, canariesGone = 0;
        for (size_t i = 0; i < traces.size(); ++i) {
            const rig::Trace& t = traces[i];
            if (t.canary) {
                ++canaries;
                canariesGone += !t.present;
            } else {
                ++suite;
                present += t.present;
            }
            PrintLine(std::wstring(t.present ? L"  present  " : L"  gone     ") + (t.canary ? L"canary  " : L"trace   ")
                      + t.part + L": " + t.what);
        }
        // The suite's traces and the canaries beside them, counted apart.
        wchar_t summary[128];
        if (canariesGone)
            swprintf(summary, 128, L"%u of %u suite traces present (%u canaries, %u of them gone)", present, suite,
                     canaries, canariesGone);
        else
            swprintf(summary, 128, L"%u of %u suite traces present (%u canaries)", present, suite, canaries);
        PrintLine(summary);
        return 0;
    }
    if (command == L"in-use-file") {
        PrintLine(rig::InUseFile());
        return 0;
    }
    if (command == L"large-records" && argc == 3) {
        rig::LargeRecordTree tree;
        bool ok = rig::InstallLargeRecordTree(_wtoi(argv[2]), &tree);
        wchar_t summary[128];
        swprintf(summary, 128, L"%d file values: %u files to go, %u to stay%ls", tree.fileValues,
                 (unsigned)tree.removed.size(), (unsigned)tree.kept.size(), ok ? L"" : L" (some failed to install)");
        PrintLine(summary);
        return ok ? 0 : 1;
    }
    if (command == L"snapshot" && argc == 3) {
        bool saved = inventory::SaveSnapshot(inventory::TakeSnapshot(), argv[2]);
        PrintLine(saved ? L"snapshot saved" : L"snapshot not saved");
        return saved ? 0 : 1;
    }
    if (command == L"compare" && argc == 8) {
        inventory::Snapshot snapshots[4];
        for (int i = 0; i < 4; ++i) {
            if (!inventory::LoadSnapshot(argv[2 + i], &snapshots[i])) {
                PrintLine(std::wstring(L"cannot read ") + argv[2 + i]);
                return 2;
            }
        }
        std::vector<std::wstring> canaries, suite;
        std::vector<rig::Trace> traces = rig::Inventory();
        for (size_t i = 0; i < traces.size(); ++i)
            (traces[i].canary ? canaries : suite).push_back(traces[i].what);
        std::string log = std::wstring(argv[6]) == L"-" ? std::string() : qxtest::ReadTextFile(argv[6]);
        inventory::Comparison comparison =
            inventory::CompareSnapshots(snapshots[0], snapshots[1], snapshots[2], snapshots[3], canaries, suite, log);
        int bytes = WideCharToMultiByte(CP_UTF8, 0, comparison.report.c_str(), -1, NULL, 0, NULL, NULL);
        std::string utf8(bytes > 0 ? bytes - 1 : 0, '\0');
        if (bytes > 1)
            WideCharToMultiByte(CP_UTF8, 0, comparison.report.c_str(), -1, &utf8[0], bytes, NULL, NULL);
        qxtest::WriteTextFile(argv[7], utf8);
        size_t firstLines = 0;
        for (int i = 0; i < 3; ++i)
            firstLines = comparison.report.find(L'\n', firstLines) + 1;
        PrintLine(comparison.report.substr(0, firstLines - 1));
        return comparison.unexplained.empty() && comparison.changedCanaries.empty() ? 0 : 1;
    }
    PrintLine(L"usage: rigtool install [part...] | inventory | in-use-file | snapshot FILE | "
              L"compare BEFORE INSTALLED RUN RESTART LOG REPORT | large-records N");
    return 2;
}
