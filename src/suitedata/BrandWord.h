#pragma once
// The suite's brand word and when a name holds it. A folder counts as the
// suite's by its name only when the name holds the brand word as a word: in
// any case, with no letter right before or after it. "Zenqo", "ZENQO",
// "Zenqo Meetings", "Uninstall Zenqo Callvane" and "Zenqo2" hold it;
// "ZenqoRoom" (somebody's profile) and "MyZenqoApps" do not.
#include <windows.h>
#include "suitedata/SuiteWords.h"

// 1 when the first length characters of name (one path component) hold the
// brand word as a word.
BOOL NameHoldsBrandWord(const wchar_t* name, int length);

// 1 when a component of path holds the brand word as a word (components end
// at "\" or "/"; a trailing separator ends the last one).
BOOL PathHoldsBrandWord(const wchar_t* path);

// 1 when a component of path above its last one holds the brand word as a
// word: what the path names lies below a folder of the suite.
BOOL FolderAbovePathHoldsBrandWord(const wchar_t* path);
