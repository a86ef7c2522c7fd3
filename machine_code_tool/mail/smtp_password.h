// The password of the licensing mailbox's account on the relay. It comes, in this order:
// - from the environment variable settings::SmtpPasswordVariable, when it is set and not empty
//   (for one session, for automation and for the tests);
// - from the system's credential store (platform/credential_store.h), where users keep it;
// - from nowhere: then there is none, and no connection is opened for it.
// It is never logged, shown or written anywhere. Its bytes live in one buffer that is sized once
// and overwritten when the holder dies, and every copy on the way there is wiped as well.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "mail/relay_settings.h"
#include "mail/secret_buffer.h"
#include "platform/credential_store.h"

enum class PasswordSource {
    None,
    Environment,
    CredentialStore,
};

class SmtpPassword {
public:
    // Looks the password up for the account relay.licensingMailbox on the relay relay.host at
    // relay.port. Finding out whether the credential store answers takes at most about a second,
    // and never more than `bound`; the lookup after that may wait for the user (a locked keyring
    // asks to be unlocked).
    SmtpPassword(const RelaySettings& relay, std::chrono::milliseconds bound);
    SmtpPassword(const SmtpPassword&) = delete;
    SmtpPassword& operator=(const SmtpPassword&) = delete;

    PasswordSource Source() const { return m_source; }
    bool IsEmpty() const { return m_source == PasswordSource::None; }
    // The password in UTF-8; empty when there is none.
    const SecretBuffer& Bytes() const;
    // How long finding out whether the credential store answers took (zero when the environment
    // had the password). A session counts it against its bound; the lookup proper it does not,
    // since that may be the user's time at an unlock prompt.
    std::chrono::milliseconds TimeToReachStore() const { return m_timeToReachStore; }
    // Whether the credential store answered when it was asked (false when the environment had
    // the password, and the store was not asked).
    bool StoreAnswered() const { return m_storeAnswered; }
    // Why the credential store, which answered, could not be read (the store's own words), or
    // empty: it was read, it holds none, or it was not asked.
    const std::string& StoreFailure() const { return m_storeFailure; }

private:
    std::unique_ptr<SecretBuffer> m_bytes;
    PasswordSource m_source = PasswordSource::None;
    std::chrono::milliseconds m_timeToReachStore{0};
    bool m_storeAnswered = false;
    std::string m_storeFailure;
};

// Where the password for `relay` comes from now (looked up as for a probe, and wiped at once).
PasswordSource FindSmtpPasswordSource(const RelaySettings& relay);

// The key under which the credential store keeps the password for `relay`.
CredentialKey CredentialKeyFor(const RelaySettings& relay);
