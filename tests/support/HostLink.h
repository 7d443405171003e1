#pragma once
// Folder links as Wine shows them: Windows code under Wine cannot create a
// link (CreateSymbolicLinkW succeeds and makes nothing), but a symbolic link
// made on the Linux side inside drive C is reported as a reparse point with
// tag 0. These helpers make and remove such links from a test, through the
// Linux programs "ln" and "rm", and wait until the change is visible.
#include <string>

namespace qxtest {

// Makes link (a Windows path that does not exist yet) a link to the folder
// target. False when the system cannot.
bool MakeHostFolderLink(const std::wstring& link, const std::wstring& target);

// Removes the link itself, never what it points to.
bool RemoveHostLink(const std::wstring& link);

} // namespace qxtest
