// Where a password of the user's comes from: an environment variable, or the place where the
// system keeps the user's secrets (Windows: Credential Manager; Linux: the Secret Service, as GNOME
// Keyring, KWallet or KeePassXC provide it). One implementation file per OS
// (credential_store_windows.cpp, credential_store_linux.cpp); the build picks it.
//
// These functions hand over raw material only: the bytes of a secret and how they are encoded,
// passed to a sink while the platform still holds them. What the program owns of them is wiped
// once the sink returns, and nothing here logs, shows or keeps them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class SecretEncoding {
    Utf8,     // bytes of UTF-8 (on Linux: as the environment or the store holds them, unchecked)
    Utf16Le,  // UTF-16 code units, little-endian, two bytes each, no terminating zero
};

// Receives the bytes of a secret; they are valid during the call only.
using SecretSink = std::function<void(const unsigned char* bytes, std::size_t size, SecretEncoding encoding)>;

// Which stored password: the one for the account `user` on the mail relay at `host`:`port`. The
// names under which the systems keep it (below) are derived from these three, and the build
// writes the same names into the instructions for users (cmake/CredentialNames.cmake).
struct CredentialKey {
    std::string host;  // as the build names the relay: a host name or an IP address, UTF-8
    unsigned short port = 0;
    std::string user;  // UTF-8
};

// Hands the value of the environment variable `name` (ASCII) to `sink` and returns true when it is
// set and not empty; returns false, without calling `sink`, otherwise.
// - Linux: the bytes of the environment as they are, as Utf8.
// - Windows: the variable as UTF-16 (GetEnvironmentVariableW), as Utf16Le, so that no character
//   outside the ANSI code page is lost; the program's copy is wiped afterwards.
bool ReadSecretVariable(const char* name, const SecretSink& sink);

// Whether the credential store can be asked now, found out within `bound`.
// - Windows: Credential Manager is part of the system; true at once.
// - Linux: false at once without a session bus (DBUS_SESSION_BUS_ADDRESS unset and no
//   $XDG_RUNTIME_DIR/bus) and when no Secret Service is on the bus or can be started there;
//   true when the service answers a ping within `bound` (which may start it on the bus), false
//   when it does not.
// Never starts a session bus of its own.
bool CredentialStoreAnswers(std::chrono::milliseconds bound);

// Hands the password stored for `key` to `sink` and returns true; returns false, without calling
// `sink`, when there is none, it is empty, or the store cannot be read. In the last case, and only
// then, `failure` (when given) is set to the store's reason, in English (a refused unlock prompt,
// a broken bus, a denied access): "the store holds none" and "the store could not be asked" are
// not the same news for whoever has to put it right.
// - Windows: the generic credential (CRED_TYPE_GENERIC) named CredentialTargetName(key) whose
//   user name is exactly key.user, as `cmdkey /generic:... /user:... /pass` and Credential
//   Manager's "Add a generic credential" store it; its blob is UTF-16LE (Utf16Le). The copy that
//   CredReadW hands out is wiped before it is freed.
// - Linux: the Secret Service item whose attributes include SecretServiceAttributes(key), as
//   `secret-tool store` stores it (Utf8). libsecret wipes its copy when it frees it.
// Has no bound of its own: a locked keyring asks the user to unlock it, and this waits for the
// answer. Ask CredentialStoreAnswers first, so that a store that does not answer holds up
// nothing.
bool ReadStoredPassword(const CredentialKey& key, const SecretSink& sink, std::string* failure = nullptr);

// Stores `size` bytes of UTF-8 at `utf8` as the password for `key`, where ReadStoredPassword finds
// it, replacing whatever was stored for it. Returns false, with `reason` in English, when it
// could not be stored: no store answers, the store is locked and was not unlocked, the user
// dismissed its prompt, the text is not UTF-8 (Windows). Keeps no copy that is not wiped.
// - Windows: a generic credential as cmdkey writes one: the target name CredentialTargetName(key),
//   the user name key.user, the blob the password in UTF-16LE without a terminating zero, kept
//   across logons (CRED_PERSIST_ENTERPRISE).
// - Linux: a Secret Service item in the default collection (the login keyring) with the
//   attributes SecretServiceAttributes(key); items with those attributes are removed first, so
//   that one stored with secret-tool is replaced rather than left beside it.
// Ask CredentialStoreAnswers first: this may wait for an unlock prompt's answer.
bool StorePassword(const CredentialKey& key, const char* utf8, std::size_t size, std::string& reason);

enum class RemovalResult {
    Removed,
    NothingStored,
    Failed,  // with the reason
};

// Removes the password stored for `key`: the Windows credential of that target name, the Secret
// Service items with those attributes.
RemovalResult RemoveStoredPassword(const CredentialKey& key, std::string& reason);

// Removes the environment variable `name` from this process's environment, so that
// ReadSecretVariable no longer finds it (the stored password is then the one that counts).
void ForgetSecretVariable(const char* name);

// The target name of the Windows credential: "machine-code-tool:smtp://<host>:<port>", with an
// IPv6 address in brackets. Stable: stored credentials are found by it.
std::string CredentialTargetName(const CredentialKey& key);

// The attributes of the Secret Service item, as `secret-tool store` is given them: application
// "machine-code-tool", server <host>, port <port>, user <user>. Stable as well.
std::vector<std::pair<std::string, std::string>> SecretServiceAttributes(const CredentialKey& key);

// Where ReadStoredPassword looks on this system, for people (no secret in it): the store and the
// name of the entry.
std::string DescribeCredentialLocation(const CredentialKey& key);
