// Stores or removes a generic credential in the Wine prefix's Credential Manager exactly as
// `cmdkey /generic:<target> /user:<user> /pass` does (Wine has no cmdkey):
//
//   store-credential write <target> <user> <password>
//   store-credential delete <target>
//   store-credential read <target>      prints "<user name as UTF-8> <blob in hex>" (for the tests
//                                       of what set-password stored; a test password only)
//
// The password is stored as cmdkey stores what the user types (support/cmdkey_credential.h).
// Exit status 0 on success (deleting what is not there counts).
#include <windows.h>

#include <wincred.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/cmdkey_credential.h"

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) {
        std::fprintf(stderr, "usage: store-credential write <target> <user> <password> | delete <target>\n");
        return 2;
    }
    const std::wstring command = argv[1];
    if (command == L"delete") {
        if (!CredDeleteW(argv[2], CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND) {
            std::fprintf(stderr, "store-credential: CredDeleteW failed with error %lu\n", GetLastError());
            return 1;
        }
        return 0;
    }
    if (command == L"read") {
        PCREDENTIALW found = nullptr;
        if (!CredReadW(argv[2], CRED_TYPE_GENERIC, 0, &found)) {
            std::fprintf(stderr, "store-credential: CredReadW failed with error %lu\n", GetLastError());
            return 1;
        }
        const int size = WideCharToMultiByte(CP_UTF8, 0, found->UserName, -1, nullptr, 0, nullptr, nullptr);
        std::vector<char> user(static_cast<std::size_t>(size > 0 ? size : 1));
        WideCharToMultiByte(CP_UTF8, 0, found->UserName, -1, user.data(), size, nullptr, nullptr);
        std::printf("%s ", user.data());
        for (DWORD i = 0; i < found->CredentialBlobSize; ++i)
            std::printf("%02x", found->CredentialBlob[i]);
        std::printf("\n");
        CredFree(found);
        return 0;
    }
    if (command != L"write" || argc != 5) {
        std::fprintf(stderr, "usage: store-credential write <target> <user> <password> | delete <target>\n");
        return 2;
    }
    if (!WriteCredentialAsCmdkeyDoes(argv[2], argv[3], argv[4])) {
        std::fprintf(stderr, "store-credential: CredWriteW failed with error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
