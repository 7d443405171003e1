/*
 * Opens one folder level by handle, keeps the error code of that attempt and tells from the handle
 * what is held. Open has to come first, since IsMissing and Kind report on its last result.
 */
#include "filesystem/HeldFolder.h"
#include "filesystem/PathGuards.h"

CHeldFolder::CHeldFolder() : error(ERROR_SUCCESS)
{
}

BOOL CHeldFolder::Open(const wchar_t* folder)
{
    handle.Reset(CreateFileW(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    error = handle.IsValid() ? ERROR_SUCCESS : GetLastError();
    return handle.IsValid();
}

BOOL CHeldFolder::IsMissing() const
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

HeldKind CHeldFolder::Kind(const wchar_t* folder) const
{
    DWORD attributes = 0;
    DWORD tag = 0;
    // When the handle cannot be queried, the path alone decides, and HeldNoFolder is then not a
    // possible answer.
    if (!ReadAttributeTag(handle.Get(), &attributes, &tag))
        return PathIsLink(folder) ? HeldLink : HeldFolder;
    if (CountsAsLink(attributes, TRUE, tag))
        return HeldLink;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HeldFolder : HeldNoFolder;
}
