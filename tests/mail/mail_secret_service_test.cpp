// The Secret Service as a window meets it on Linux: absent (no session bus, or a bus without the
// service), there, or there and not answering. Each case runs in a session of its own that
// tests/support/secret-service-session makes; the time the lookup costs is printed for each.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <string>

#include "mail/request_mail.h"
#include "mail/smtp_password.h"
#include "support/mail_fixtures.h"
#include "support/scripted_relay.h"
#include "support/stored_password.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBound = 5s;

std::string Session()
{
    const char* session = std::getenv("MCT_SECRET_SERVICE_SESSION");
    return session ? session : "";
}

// Empty when the test runs in one of `sessions`; otherwise why it is skipped.
std::string WhyNotIn(std::initializer_list<const char*> sessions)
{
    for (const char* session : sessions)
        if (Session() == session)
            return {};
    return "runs in a session of tests/support/secret-service-session (this one: \"" + Session() + "\")";
}

// How long looking the password up takes: the first lookup of the process, the one a window pays.
std::chrono::microseconds TimeToFind(const RelaySettings& relay, PasswordSource& source)
{
    const Clock::time_point start = Clock::now();
    source = FindSmtpPasswordSource(relay);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

void Report(const std::chrono::microseconds& elapsed)
{
    std::cout << "password lookup in the \"" << Session()
              << "\" session: " << std::chrono::duration<double, std::milli>(elapsed).count() << " ms" << std::endl;
    testing::Test::RecordProperty("lookup_us", std::to_string(elapsed.count()));
}

TEST(WithoutAnAnsweringSecretService, ThereIsNoPasswordAndNoConnection)
{
    const std::string why = WhyNotIn({"none", "bus", "silent"});
    if (!why.empty())
        GTEST_SKIP() << why;
    const PasswordInEnvironment environment(nullptr);
    ScriptedRelay relay(RelayScript{});
    const RelaySettings settings = TestRelaySettings("127.0.0.1", relay.Port(), kBound);
    PasswordSource source = PasswordSource::Environment;
    const std::chrono::microseconds elapsed = TimeToFind(settings, source);
    Report(elapsed);
    EXPECT_EQ(source, PasswordSource::None);
    // Hang guards only; the figures are printed above and measured by the bench. Without a bound
    // of its own a D-Bus call to a silent service would wait 25 s.
    EXPECT_LT(elapsed, Session() == "silent" ? 4s : 1s);
    EXPECT_EQ(ProbeMailServer(settings), -1);
    EXPECT_FALSE(relay.Finish().connected);
}

TEST(WithASecretService, TheStoredPasswordIsFound)
{
    const std::string why = WhyNotIn({"keyring"});
    if (!why.empty())
        GTEST_SKIP() << why;
    const PasswordInEnvironment environment(nullptr);
    const StoredPassword stored(kTestLicensingMailbox, "stored-secret");
    PasswordSource source = PasswordSource::None;
    const std::chrono::microseconds elapsed =
        TimeToFind(TestRelaySettings("127.0.0.1", MCT_TEST_SMTP_PORT, kBound), source);
    Report(elapsed);
    EXPECT_EQ(source, PasswordSource::CredentialStore);
}

TEST(WithASilentSecretService, TheWaitCountsAgainstTheProbesBound)
{
    const std::string why = WhyNotIn({"silent"});
    if (!why.empty())
        GTEST_SKIP() << why;
    const PasswordInEnvironment environment(nullptr);
    // A bound shorter than the store's second: the store gets no more than the bound.
    const RelaySettings settings = TestRelaySettings("127.0.0.1", 9, 300ms);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ProbeMailServer(settings), -1);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::cout << "probe with a 300 ms bound: " << elapsed.count() << " ms" << std::endl;
    EXPECT_LT(elapsed, 900ms);
}

}  // namespace
