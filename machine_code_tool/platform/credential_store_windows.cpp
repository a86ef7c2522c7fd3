// The Windows side: the environment as UTF-16, and the user's generic credentials in Credential
// Manager.
#include "platform/credential_store.h"

#include <memory>
#include <vector>

#include <windows.h>
#include <wincred.h>

#include "platform/windows_text.h"
#include "platform/wipe_on_exit_windows.h"

namespace {

struct CredentialFree {
    void operator()(PCREDENTIALW credential) const { CredFree(credential); }
};

}  // namespace

bool ReadSecretVariable(const char* name, const SecretSink& sink)
{
    // Not getenv: the C library's copy of the environment is in the ANSI code page, and every
    // character outside it would reach the relay as "?".
    const std::wstring wideName = WidenUtf8(name);
    // With no room given, the size the value needs, its terminating zero included; 0 when the
    // variable is not set, 1 when it is empty.
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed <= 1)
        return false;
    std::vector<wchar_t> value(needed);
    const WipeOnExit wipe(value.data(), value.size() * sizeof(wchar_t));
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    // A length of `needed` or more would mean the variable grew in between.
    if (length == 0 || length >= needed)
        return false;
    sink(reinterpret_cast<const unsigned char*>(value.data()), length * sizeof(wchar_t), SecretEncoding::Utf16Le);
    return true;
}

bool CredentialStoreAnswers(std::chrono::milliseconds)
{
    return true;
}

bool ReadStoredPassword(const CredentialKey& key, const SecretSink& sink, std::string* failure)
{
    PCREDENTIALW found = nullptr;
    if (!CredReadW(WidenUtf8(CredentialTargetName(key)).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
        // No such credential is no error; anything else is (a profile that cannot be loaded,
        // access denied).
        const DWORD error = GetLastError();
        if (failure && error != ERROR_NOT_FOUND)
            *failure = "CredReadW failed with error " + std::to_string(error);
        return false;
    }
    const std::unique_ptr<CREDENTIALW, CredentialFree> credential(found);
    // Declared after `credential`, so the blob is wiped before CredFree releases it.
    const WipeOnExit wipe(credential->CredentialBlob, credential->CredentialBlobSize);
    if (credential->UserName == nullptr || WidenUtf8(key.user) != credential->UserName)
        return false;
    if (credential->CredentialBlob == nullptr || credential->CredentialBlobSize == 0)
        return false;
    sink(credential->CredentialBlob, credential->CredentialBlobSize, SecretEncoding::Utf16Le);
    return true;
}

bool StorePassword(const CredentialKey& key, const char* utf8, std::size_t size, std::string& reason)
{
    if (size == 0) {
        reason = "the password is empty";
        return false;
    }
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, static_cast<int>(size), nullptr, 0);
    if (units <= 0) {
        reason = "the password is not UTF-8 text";
        return false;
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(units));
    const WipeOnExit wipeWide(wide.data(), wide.size() * sizeof(wchar_t));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, static_cast<int>(size), wide.data(), units);
    // The blob as cmdkey writes it: UTF-16LE code units, whatever the byte order of wchar_t.
    std::vector<BYTE> blob(wide.size() * 2);
    const WipeOnExit wipeBlob(blob.data(), blob.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        blob[2 * i] = static_cast<BYTE>(wide[i] & 0xFF);
        blob[2 * i + 1] = static_cast<BYTE>((wide[i] >> 8) & 0xFF);
    }
    std::wstring target = WidenUtf8(CredentialTargetName(key));
    std::wstring user = WidenUtf8(key.user);
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlob = blob.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    if (!CredWriteW(&credential, 0)) {
        reason = "Credential Manager refused it (CredWriteW error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

RemovalResult RemoveStoredPassword(const CredentialKey& key, std::string& reason)
{
    if (CredDeleteW(WidenUtf8(CredentialTargetName(key)).c_str(), CRED_TYPE_GENERIC, 0))
        return RemovalResult::Removed;
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND)
        return RemovalResult::NothingStored;
    reason = "Credential Manager refused it (CredDeleteW error " + std::to_string(error) + ")";
    return RemovalResult::Failed;
}

void ForgetSecretVariable(const char* name)
{
    SetEnvironmentVariableW(WidenUtf8(name).c_str(), nullptr);
}

std::string DescribeCredentialLocation(const CredentialKey& key)
{
    return "Windows Credential Manager, generic credential " + CredentialTargetName(key) + " for user " + key.user;
}
