#pragma once
// What Wine cannot produce, supplied to the trust check while an object lives:
// the kind of the running token, and the owners and access lists of chosen
// files and folders. Wine's own token is split (TokenElevationTypeFull with a
// linked token) and every file and folder reads as the prefix's user's own, so
// under Wine the check refuses every file (its owner is the running user of a
// split token). With a token that is not split, Wine's own descriptors make
// every file trusted and every folder protected: the components then run in
// place, as an administrator's own files do on Windows.
#include <windows.h>
#include <functional>
#include <map>
#include <string>

namespace qxtest {

class SuppliedTrust {
public:
    enum TokenKind { TokenNotSplit, TokenSplit };

    explicit SuppliedTrust(TokenKind kind = TokenNotSplit);
    ~SuppliedTrust();

    // path (a file or a folder, any case, no trailing backslash but a root's)
    // reads as the SDDL descriptor sddl, in which "U" stands for the running
    // user; every other path reads as Wine reports it.
    void Describe(const std::wstring& path, const std::wstring& sddl);
    // path is owned by Administrators, and Authenticated Users may change it:
    // what a folder made at the root of the system drive inherits.
    void OthersMayChange(const std::wstring& path);

private:
    SuppliedTrust(const SuppliedTrust&);
    SuppliedTrust& operator=(const SuppliedTrust&);
};

// The running user's SID as text.
std::wstring RunningUserSid();

// sddl with "U" alone in its owner field and in its entries' SID fields
// replaced by the SID user (text).
std::wstring SddlWithUser(const std::wstring& sddl, const std::wstring& user);


} // namespace qxtest
