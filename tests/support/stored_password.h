// A password in this system's credential store, put there the way users put it, for the relay of
// the test settings (127.0.0.1 at the test port):
// - Linux: `secret-tool store` with the attributes that the build writes into the instructions
//   (cmake/CredentialNames.cmake), the password on its standard input;
// - Windows: a generic credential written with CredWriteW under the target name of those
//   instructions, its blob the password in UTF-16LE, as `cmdkey /generic` and Credential
//   Manager's "Add a generic credential" write one.
// Every password stored for that relay is removed again when the object dies.
#pragma once

#include <string>

class StoredPassword {
public:
    // Stores `password` (UTF-8) for the account `user`. Throws std::runtime_error when it cannot.
    StoredPassword(const std::string& user, const std::string& password);
    ~StoredPassword();
    StoredPassword(const StoredPassword&) = delete;
    StoredPassword& operator=(const StoredPassword&) = delete;

    // Empty when this run has a credential store that tests may write to; otherwise why not, for
    // the skip message. On Linux that is the keyring of tests/support/secret-service-session.
    static std::string WhyUnavailable();

    // Removes every password stored for the test settings' relay.
    static void RemoveAll();
};
