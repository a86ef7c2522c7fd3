// A build with an in-house certificate authority, met the way a customer meets it: this program's
// settings (mct_settings_in_house_ca, tests/in_house_ca.cmake) were configured with TLS "required"
// and a bundle that the configuration removed right after reading it, so nothing of it exists on
// disk while this runs (in_house_ca.no_path.* checks that, and that its path is not in this
// program). Against aiosmtpd on 127.0.0.1 with a certificate that the in-house CA signed,
// and with one from a CA of the server's own.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "mail/request_mail.h"
#include "mail/session_report.h"
#include "support/mail_fixtures.h"
#include "support/smtp_server_process.h"

namespace {

using namespace std::chrono_literals;
using Mode = SmtpServerTls::Mode;

const std::string kPassword = "in-house-ca-password";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The relay as this build configures it (its TLS, its certificate authorities), moved to the
// test's server: relay.test, which the certificates name, looked up as 127.0.0.1.
RelaySettings BuiltRelayAt(unsigned short port, RelayTls tls)
{
    RelaySettings relay = GetConfiguredRelaySettings();
    relay.host = "relay.test";
    relay.port = port;
    relay.tls = tls;
    relay.probeBound = 5s;
    relay.sendBound = 5s;
    relay.lookUp = [](const std::string&) { return std::vector<std::string>{"127.0.0.1"}; };
    return relay;
}

TEST(InHouseCa, IsCompiledIntoTheSettings)
{
    EXPECT_EQ(settings::SmtpCaCertificateCount, 1);
    EXPECT_EQ(std::string(settings::SmtpTls), "required");
    const std::string pem = settings::SmtpCaCertificates;
    EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u) << pem;
    EXPECT_TRUE(Contains(pem, "-----END CERTIFICATE-----\n")) << pem;
    EXPECT_EQ(GetConfiguredRelaySettings().caCertificates, pem);
}

struct Row {
    const char* name;
    Mode server;
    RelayTls tls;
    bool signedByInHouseCa;  // else by a CA of the server's own
    int result;
    std::string refusal;  // part of the failure's reason
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const Row kRows[] = {
    {"RequiredFromInHouseCa", Mode::StartTls, RelayTls::Required, true, 0, ""},
    {"ImplicitFromInHouseCa", Mode::Implicit, RelayTls::Implicit, true, 0, ""},
    // The bundle replaces the system's store: another CA is trusted by neither.
    {"RequiredFromOtherCa", Mode::StartTls, RelayTls::Required, false, -1, "unable to get local issuer certificate"},
    {"ImplicitFromOtherCa", Mode::Implicit, RelayTls::Implicit, false, -1, "unable to get local issuer certificate"},
    // Opportunistic verifies nothing, bundle or not.
    {"OpportunisticFromOtherCa", Mode::StartTls, RelayTls::Opportunistic, false, 0, ""},
};

class InHouseCaRelay : public ::testing::TestWithParam<Row> {};

TEST_P(InHouseCaRelay, IsVerifiedAgainstTheBuiltInCertificates)
{
    const Row& row = GetParam();
    SmtpServerTls tls;
    tls.mode = row.server;
    if (row.signedByInHouseCa)
        tls.caDirectory = MCT_IN_HOUSE_CA_DIR;
    std::unique_ptr<SmtpServerProcess> started;
    try {
        started = std::make_unique<SmtpServerProcess>(kTestLicensingMailbox, kPassword, 0, false, tls);
    } catch (const std::exception& e) {
        FAIL() << "aiosmtpd did not start: " << e.what();
    }
    SmtpServerProcess& server = *started;
    const PasswordInEnvironment password(kPassword.c_str());
    const RelaySettings relay = BuiltRelayAt(server.Port(), row.tls);

    SessionReport report;
    const int probe = ProbeMailServer(relay, report);
    EXPECT_EQ(probe, row.result) << row.name << ": " << report.outcome.reason;
    if (!row.refusal.empty()) {
        EXPECT_EQ(report.outcome.step, SessionStep::Tls) << report.outcome.reason;
        EXPECT_TRUE(Contains(report.outcome.reason, row.refusal))
            << "expected \"" << row.refusal << "\" in: " << report.outcome.reason;
    }
    const int send = SendRequestMail(relay, u"request line\n", u"Reseller", "buyer@example.com");
    EXPECT_EQ(send, row.result) << row.name;
    EXPECT_EQ(server.Mails().size(), row.result == 0 ? 1u : 0u) << row.name;
    for (const std::string& event : LoginEvents(server))
        EXPECT_EQ(row.result, 0) << row.name << ": a credential reached a relay that was refused: " << event;
}

INSTANTIATE_TEST_SUITE_P(Tls, InHouseCaRelay, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
