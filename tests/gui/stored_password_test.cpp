// The window's probe with the relay password kept where the system keeps secrets, and without the
// environment variable: "Send" starts enabled when the store holds the password, and at once
// disabled when there is no store to ask.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include <wx/button.h>

#include "gui/gui_support.h"
#include "support/mail_fixtures.h"
#include "support/program_run.h"
#include "support/smtp_server_process.h"
#include "support/stored_password.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRelayUser = "licensing@test.invalid";  // the test settings' licensing mailbox
// Beyond ASCII and beyond the ANSI code page: stored as UTF-16LE on Windows, sent as UTF-8.
constexpr const char* kStoredPassword = "gui-\xc3\xa9\xe5\xaf\x86\xe7\xa0\x81-stored";

class StoredPasswordWindow : public testing::Test {
protected:
    void TearDown() override { CloseAllFrames(); }
};

TEST_F(StoredPasswordWindow, TheProbeLogsInWithThePasswordFromTheStore)
{
    const std::string why = StoredPassword::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    StoredPassword::RemoveAll();
    const PasswordInEnvironment environment(nullptr);
    const StoredPassword stored(kRelayUser, kStoredPassword);
    SmtpServerProcess relay(kRelayUser, kStoredPassword, MCT_TEST_SMTP_PORT);

    MyFrame* frame = OpenFrame(1);
    EXPECT_TRUE(FindById<wxWindow>(frame, ID_SEND)->IsEnabled()) << "the probe should have logged in";
    EXPECT_EQ(LoginEvents(relay), std::vector<std::string>{std::string("auth-ok ") + kRelayUser});
}

// What `machine-code set-password --stdin` stores is what the window finds.
TEST_F(StoredPasswordWindow, TheWindowFindsWhatSetPasswordStored)
{
    const std::string why = StoredPassword::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    StoredPassword::RemoveAll();
    const PasswordInEnvironment environment(nullptr);
    SmtpServerProcess relay(kRelayUser, kStoredPassword, MCT_TEST_SMTP_PORT);
    const ProgramRun stored =
        RunProgramWithInput({MCT_CLI_PROGRAM, "set-password", "--stdin"}, std::string(kStoredPassword) + "\n");
    EXPECT_EQ(stored.m_status, 0) << stored.m_out << stored.m_err;

    MyFrame* frame = OpenFrame(1);
    EXPECT_TRUE(FindById<wxWindow>(frame, ID_SEND)->IsEnabled()) << "the probe should have logged in";
    // The check of set-password, then the window's probe.
    EXPECT_EQ(LoginEvents(relay), std::vector<std::string>(2, std::string("auth-ok ") + kRelayUser));
    StoredPassword::RemoveAll();
}

TEST_F(StoredPasswordWindow, WithoutASecretServiceSendStartsDisabledAtOnce)
{
    const char* session = std::getenv("MCT_SECRET_SERVICE_SESSION");
    const std::string name = session ? session : "";
    if (name != "none" && name != "bus")
        GTEST_SKIP() << "runs in the none and bus sessions of tests/support/secret-service-session (Linux)";
    const PasswordInEnvironment environment(nullptr);
    SmtpServerProcess relay(kRelayUser, kStoredPassword, MCT_TEST_SMTP_PORT);

    const Clock::time_point start = Clock::now();
    MyFrame* frame = OpenFrame(1);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::cout << "window built and shown in " << elapsed.count() << " ms (\"" << name << "\" session)" << std::endl;
    RecordProperty("window_ms", std::to_string(elapsed.count()));
    EXPECT_FALSE(FindById<wxWindow>(frame, ID_SEND)->IsEnabled());
    EXPECT_TRUE(relay.Events().empty()) << "no connection without a password";
}

}  // namespace
