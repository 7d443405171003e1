#pragma once
// The suite's shortcuts and Start-menu folders, as the removal finds them by
// name: a shortcut whose file name contains the name fragment goes, and a
// menu or desktop folder of the suite whose name contains the folder fragment
// goes with its shortcuts (filesystem/Shortcuts.h says where they are looked for).
#include <windows.h>

struct ShortcutRule {
    const wchar_t* name;        // name fragment of the shortcut files
    const wchar_t* folder;      // folder fragment, or NULL: subfolders are not entered
};

// The 19 rules of the suite's shortcuts, in the order they are applied.
extern const ShortcutRule g_suiteShortcutRules[];
extern const int g_suiteShortcutRuleCount;
