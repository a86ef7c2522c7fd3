#include "support/stored_password.h"

#include <stdexcept>
#include <vector>

#include <windows.h>
#include <wincred.h>

#include "support/windows_text.h"

namespace {

const std::wstring kTarget = WidenUtf8(MCT_TEST_CREDENTIAL_TARGET);

}  // namespace

StoredPassword::StoredPassword(const std::string& user, const std::string& password)
{
    std::wstring target = kTarget;
    std::wstring userName = WidenUtf8(user);
    // UTF-16LE without a terminating zero, as cmdkey and Credential Manager store a password.
    const std::wstring wide = WidenUtf8(password);
    std::vector<BYTE> blob;
    for (wchar_t unit : wide) {
        blob.push_back(static_cast<BYTE>(unit & 0xFF));
        blob.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    }
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = userName.data();
    credential.CredentialBlob = blob.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    // What cmdkey gives a generic credential: kept for the user, across logons.
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    if (!CredWriteW(&credential, 0))
        throw std::runtime_error("CredWriteW failed with error " + std::to_string(GetLastError()));
}

StoredPassword::~StoredPassword()
{
    RemoveAll();
}

void StoredPassword::RemoveAll()
{
    CredDeleteW(kTarget.c_str(), CRED_TYPE_GENERIC, 0);
}

std::string StoredPassword::WhyUnavailable()
{
    return {};
}
