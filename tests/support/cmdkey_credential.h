// A generic credential written into the user's Credential Manager exactly as
// `cmdkey /generic:<target> /user:<user> /pass` writes it: the password as UTF-16LE without a
// terminating zero, kept for the user across logons. Header-only; Windows files only (the test
// support in process, and the store-credential program for a Wine prefix, which has no cmdkey).
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <wincred.h>

// Whether CredWriteW took it; GetLastError says why not.
inline bool WriteCredentialAsCmdkeyDoes(const std::wstring& target, const std::wstring& user,
                                        const std::wstring& password)
{
    std::vector<BYTE> blob;
    for (wchar_t unit : password) {
        blob.push_back(static_cast<BYTE>(unit & 0xFF));
        blob.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    }
    std::wstring targetName = target;
    std::wstring userName = user;
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = targetName.data();
    credential.UserName = userName.data();
    credential.CredentialBlob = blob.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    return CredWriteW(&credential, 0) != FALSE;
}
