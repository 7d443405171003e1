#include "suitedata/ShortcutTable.h"

// Columns: name fragment, folder fragment. Row 1 keeps its trailing blank: it
// names "Remote Access Console" and the like, never the agent's own shortcut.
const ShortcutRule g_suiteShortcutRules[] = {
    {L"Remote Access ", NULL},
    {L"Zenqo Recorder & Player", L"Zenqo Player"},
    {L"Zenqo Recorder & Player", L"Zenqo Recorder"},
    {L"Zenqo Recorder & Player", L"Zenqo Recording Editor"},
    {L"Zenqo Player", NULL},
    {L"Zenqo Recorder", NULL},
    {L"Zenqo Recording Editor", NULL},
    {L"Network Recording Player", L"Network Recording Player"},
    {L"Network Recording Player", NULL},
    {L"Callvane", L"Zenqo Callvane"},
    {L"Callvane", L"Uninstall Zenqo Callvane"},
    {L"Launch Callvane", NULL},
    {L"Callvane", NULL},
    {L"Productivity Tools", L"Zenqo One-Click"},
    {L"Productivity Tools", L"Zenqo Settings"},
    {L"Productivity Tools", L"Help"},
    {L"Productivity Tools", L"Uninstall"},
    {L"Productivity Tools", NULL},
    {L"Zenqo One-Click", NULL},
};

const int g_suiteShortcutRuleCount = sizeof(g_suiteShortcutRules) / sizeof(g_suiteShortcutRules[0]);
