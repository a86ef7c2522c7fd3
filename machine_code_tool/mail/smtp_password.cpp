#include "mail/smtp_password.h"

#include <algorithm>

#include "common/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a credential store may take to show that it is there: a desktop's keyring answers in
// milliseconds, and one that has not answered in a second is taken as absent for this window.
constexpr std::chrono::milliseconds kStoreAnswerBound{1000};

// The secret in a buffer of its own, in UTF-8. Null for UTF-16 that is not well-formed.
std::unique_ptr<SecretBuffer> CopySecret(const unsigned char* bytes, std::size_t size, SecretEncoding encoding)
{
    if (encoding == SecretEncoding::Utf16Le)
        return SecretFromUtf16Le(bytes, size);
    auto secret = std::make_unique<SecretBuffer>(size);
    secret->Append(reinterpret_cast<const char*>(bytes), size);
    return secret;
}

}  // namespace

CredentialKey CredentialKeyFor(const RelaySettings& relay)
{
    CredentialKey key;
    key.host = relay.host;
    key.port = relay.port;
    key.user = relay.licensingMailbox;
    return key;
}

SmtpPassword::SmtpPassword(const RelaySettings& relay, std::chrono::milliseconds bound)
{
    const SecretSink keep = [this](const unsigned char* bytes, std::size_t size, SecretEncoding encoding) {
        m_bytes = CopySecret(bytes, size, encoding);
    };
    if (ReadSecretVariable(settings::SmtpPasswordVariable, keep)) {
        m_source = PasswordSource::Environment;
    } else {
        const Clock::time_point start = Clock::now();
        m_storeAnswered = CredentialStoreAnswers(std::min(kStoreAnswerBound, bound));
        m_timeToReachStore = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (m_storeAnswered && ReadStoredPassword(CredentialKeyFor(relay), keep, &m_storeFailure))
            m_source = PasswordSource::CredentialStore;
    }
    // A password that cannot be told (malformed UTF-16) or is empty is no password.
    if (!m_bytes || m_bytes->IsEmpty()) {
        m_bytes.reset();
        m_source = PasswordSource::None;
    }
}

const SecretBuffer& SmtpPassword::Bytes() const
{
    static const SecretBuffer kNone(0);
    return m_bytes ? *m_bytes : kNone;
}

PasswordSource FindSmtpPasswordSource(const RelaySettings& relay)
{
    return SmtpPassword(relay, relay.probeBound).Source();
}
