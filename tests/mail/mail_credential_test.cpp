// Where the relay password comes from: the environment variable when it is set, otherwise the
// system's credential store (the password put there the way users put it), otherwise nowhere; the
// names it is stored under, as the instructions for users give them; and a real server that sees
// the right password from either place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mail/request_mail.h"
#include "mail/smtp_password.h"
#include "platform/credential_store.h"
#include "support/mail_fixtures.h"
#include "support/smtp_server_process.h"
#include "support/stored_password.h"

namespace {

using namespace std::chrono_literals;

const std::string kUser = kTestLicensingMailbox;
// The password of a field report: under Windows' ANSI code page it reached the relay mangled (the
// Chinese characters as "?"). 20 bytes of UTF-8.
const std::string kMixedPassword = "Kennwort-\xc3\xa9\xe5\xaf\x86\xe7\xa0\x81-7x";
// U+1F511 (a key), a surrogate pair in UTF-16.
const std::string kAstralPassword = "key-\xf0\x9f\x94\x91-pass";

constexpr std::chrono::milliseconds kBound = 10s;

// The test settings' relay, whose password the stored-password fixture stores.
RelaySettings SettingsRelay(unsigned short port = MCT_TEST_SMTP_PORT)
{
    return TestRelaySettings("127.0.0.1", port, kBound);
}

std::string Text(const SecretBuffer& secret)
{
    return std::string(secret.Data(), secret.Size());
}

const char* Name(PasswordSource source)
{
    switch (source) {
    case PasswordSource::None: return "none";
    case PasswordSource::Environment: return "environment";
    case PasswordSource::CredentialStore: return "credential store";
    }
    return "?";
}

TEST(CredentialNames, AreTheOnesTheInstructionsForUsersGive)
{
    // The build writes the names into README.txt and relay-password.txt with the same CMake
    // function that made these.
    CredentialKey key{"127.0.0.1", MCT_TEST_SMTP_PORT, kUser};
    EXPECT_EQ(CredentialTargetName(key), MCT_TEST_CREDENTIAL_TARGET);
    std::string attributes;
    for (const auto& [name, value] : SecretServiceAttributes(key))
        attributes += (attributes.empty() ? "" : " ") + name + " " + value;
    EXPECT_EQ(attributes, std::string(MCT_TEST_SECRET_ATTRIBUTES) + " user " + kUser);

    key.host = "2001:db8::25";
    key.port = 587;
    EXPECT_EQ(CredentialTargetName(key), MCT_TEST_CREDENTIAL_TARGET_IPV6);
}

TEST(SecretFromUtf16Le, ConvertsWholeCodePointsAndRefusesMalformedUnits)
{
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        bool wellFormed;
        std::string utf8;
    } cases[] = {
        {"ASCII", {'p', 0, 'w', 0}, true, "pw"},
        {"Latin-1 and CJK, as cmdkey stores them",
         {0xE9, 0x00, 0xC6, 0x5B, 0x01, 0x78},
         true,
         "\xc3\xa9\xe5\xaf\x86\xe7\xa0\x81"},
        {"a surrogate pair is one code point", {'k', 0, 0x3D, 0xD8, 0x11, 0xDD}, true, "k\xf0\x9f\x94\x91"},
        {"empty", {}, true, ""},
        // Any of these would be a different password, not a shortened one.
        {"an odd number of bytes", {'p', 0, 'w'}, false, ""},
        {"a lead surrogate at the end", {'p', 0, 0x3D, 0xD8}, false, ""},
        {"a lead surrogate before another unit", {0x3D, 0xD8, 'p', 0}, false, ""},
        {"a lone trail surrogate", {'p', 0, 0x11, 0xDD, 'w', 0}, false, ""},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<SecretBuffer> secret = SecretFromUtf16Le(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(secret != nullptr, c.wellFormed) << c.what;
        if (secret) {
            EXPECT_EQ(Text(*secret), c.utf8) << c.what;
        }
    }
}

TEST(PasswordInTheEnvironment, BeyondTheAnsiCodePageLogsIn)
{
    // Windows reads the variable as UTF-16 and sends UTF-8: every character arrives as it was set.
    SmtpServerProcess server(kUser, kMixedPassword);
    const PasswordInEnvironment password(kMixedPassword.c_str());
    const RelaySettings relay = TestRelaySettings("127.0.0.1", server.Port(), kBound);
    const SmtpPassword found(relay, relay.probeBound);
    EXPECT_EQ(found.Source(), PasswordSource::Environment);
    EXPECT_EQ(Text(found.Bytes()), kMixedPassword) << found.Bytes().Size() << " bytes";
    EXPECT_EQ(ProbeMailServer(relay), 0);
    EXPECT_EQ(LoginEvents(server), std::vector<std::string>{"auth-ok " + kUser});
}

class PasswordInTheStore : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = StoredPassword::WhyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        // A test that failed half-way must not leave its password to the next one.
        StoredPassword::RemoveAll();
    }
};

TEST_F(PasswordInTheStore, IsFoundUnlessTheEnvironmentHasOne)
{
    const unsigned short port = MCT_TEST_SMTP_PORT;
    const struct {
        const char* what;
        const char* environment;  // nullptr: the variable is not set
        const char* storedUser;   // nullptr: nothing is stored
        std::string storedPassword;
        unsigned short relayPort;  // of the relay whose password is looked up
        PasswordSource source;
        std::string password;
    } cases[] = {
        {"stored, ASCII", nullptr, kUser.c_str(), "stored-secret", port, PasswordSource::CredentialStore,
         "stored-secret"},
        {"stored, beyond ASCII", nullptr, kUser.c_str(), kMixedPassword, port, PasswordSource::CredentialStore,
         kMixedPassword},
        {"stored, beyond the BMP", nullptr, kUser.c_str(), kAstralPassword, port, PasswordSource::CredentialStore,
         kAstralPassword},
        // The variable serves one session or automation, over whatever the user keeps.
        {"the environment wins", "from-environment", kUser.c_str(), "stored-secret", port, PasswordSource::Environment,
         "from-environment"},
        {"an empty variable counts as unset", "", kUser.c_str(), "stored-secret", port, PasswordSource::CredentialStore,
         "stored-secret"},
        // The names hold the relay and the account, so that builds for other relays or accounts
        // never take each other's password.
        {"stored for another account", nullptr, "someone-else@test.invalid", "stored-secret", port,
         PasswordSource::None, ""},
        {"stored for another relay", nullptr, kUser.c_str(), "stored-secret", static_cast<unsigned short>(port + 1),
         PasswordSource::None, ""},
        {"nothing stored", nullptr, nullptr, "", port, PasswordSource::None, ""},
    };
    for (const auto& c : cases) {
        const PasswordInEnvironment environment(c.environment);
        std::unique_ptr<StoredPassword> stored;
        if (c.storedUser)
            stored = std::make_unique<StoredPassword>(c.storedUser, c.storedPassword);
        const SmtpPassword found(SettingsRelay(c.relayPort), kBound);
        EXPECT_EQ(Name(found.Source()), std::string(Name(c.source))) << c.what;
        EXPECT_EQ(Text(found.Bytes()), c.password) << c.what;
        EXPECT_EQ(FindSmtpPasswordSource(SettingsRelay(c.relayPort)), c.source) << c.what;
    }
}

TEST_F(PasswordInTheStore, TheProbeAndASendLogInWithIt)
{
    SmtpServerProcess server(kUser, kMixedPassword, MCT_TEST_SMTP_PORT);
    const PasswordInEnvironment environment(nullptr);
    const StoredPassword stored(kUser, kMixedPassword);
    EXPECT_EQ(ProbeMailServer(SettingsRelay()), 0);
    EXPECT_EQ(SendRequestMail(SettingsRelay(), u"request\n", u"R", "buyer@example.com"), 0);
    EXPECT_EQ(LoginEvents(server), (std::vector<std::string>{"auth-ok " + kUser, "auth-ok " + kUser}));
    EXPECT_EQ(server.Mails().size(), 1u);
}

}  // namespace
