// What the mail tests share: the test account, a relay described for a test, the password variable
// set for the life of a test.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "mail/relay_settings.h"

// The test settings' licensing mailbox (the login) and request mailbox.
extern const char* const kTestLicensingMailbox;
extern const char* const kTestRequestMailbox;

// A relay at `host`:`port` with the test mailboxes, `bound` for the probe and the send alike, and
// the settings' other defaults.
RelaySettings TestRelaySettings(const std::string& host, unsigned short port, std::chrono::milliseconds bound);

// Sets the SMTP password variable for the life of the object (unsets it for nullptr) and then
// restores what was there.
class PasswordInEnvironment {
public:
    explicit PasswordInEnvironment(const char* value);
    ~PasswordInEnvironment();
    PasswordInEnvironment(const PasswordInEnvironment&) = delete;
    PasswordInEnvironment& operator=(const PasswordInEnvironment&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

class SmtpServerProcess;

// The server's logins so far, in order: "auth-ok <user>", "auth-fail <user>".
std::vector<std::string> LoginEvents(const SmtpServerProcess& server);

// "a, b, c", for failure messages.
std::string JoinWithCommas(const std::vector<std::string>& items);
