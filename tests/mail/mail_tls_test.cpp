// SendRequestMail and ProbeMailServer with TLS. Against aiosmtpd on 127.0.0.1 (STARTTLS or TLS
// from the first byte, with certificates made when the server starts), seen on the wire through a
// recording proxy: what an eavesdropper reads, and whether the password is among it. Against the
// scripted relay for what a real server would not do: a handshake dropped or never answered, a
// STARTTLS refused, bytes slipped in after its 220. Against a relay that floods TLS records
// without data after the handshake. And the reason a refused certificate leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "common/settings.h"
#include "mail/relay_address.h"
#include "mail/relay_tls.h"
#include "mail/request_mail.h"
#include "mail/session_report.h"
#include "mail/smtp_connection.h"
#include "platform/trust_store.h"
#include "support/mail_fixtures.h"
#include "support/recording_proxy.h"
#include "support/scripted_relay.h"
#include "support/smtp_server_process.h"
#include "support/system_certificates.h"
#include "support/tls_flood_relay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kUser = kTestLicensingMailbox;
const std::string kPassword = "tls-test-password";
// The name the servers' certificates are made for; the tests' resolver points it at 127.0.0.1.
const std::string kRelayName = "relay.test";

enum class Road { Probe, Send };
const std::vector<Road> kBoth = {Road::Probe, Road::Send};

const char* Name(Road road)
{
    return road == Road::Probe ? "probe" : "send";
}

const char* Name(RelayTls tls)
{
    switch (tls) {
    case RelayTls::Off: return "off";
    case RelayTls::Opportunistic: return "opportunistic";
    case RelayTls::Required: return "required";
    case RelayTls::Implicit: return "implicit";
    }
    return "?";
}

std::string Base64(const std::string& text)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(0);
    encoder << text;
    encoder.close();
    return out.str();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Printable for a failure message: control and non-ASCII bytes as dots, cut after `limit`.
std::string Printable(const std::string& bytes, std::size_t limit = 300)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += c == '\r'                ? std::string("\\r")
               : c == '\n'              ? std::string("\\n\n")
               : (c < 0x20 || c > 0x7E) ? std::string(".")
                                        : std::string(1, static_cast<char>(c));
    }
    return bytes.size() > limit ? out + "... (" + std::to_string(bytes.size()) + " bytes)" : out;
}

RelaySettings RelayAt(const std::string& host, unsigned short port, RelayTls tls, const std::string& caCertificates,
                      std::chrono::milliseconds bound)
{
    RelaySettings relay = TestRelaySettings(host, port, bound);
    relay.tls = tls;
    relay.caCertificates = caCertificates;
    // The certificates' name leads to the loopback, where the servers are.
    relay.lookUp = [](const std::string&) { return std::vector<std::string>{"127.0.0.1"}; };
    return relay;
}

const std::u16string kRequestText = u"request line one\nrequest line two\n";
const std::string kRequestBody = "request line one\r\nrequest line two\r\n";

int RunOnce(Road road, const RelaySettings& relay)
{
    if (road == Road::Probe)
        return ProbeMailServer(relay);
    return SendRequestMail(relay, kRequestText, u"Reseller", "buyer@example.com");
}

// --- Real servers, seen on the wire -------------------------------------------------------------

using Mode = SmtpServerTls::Mode;
using Certificate = SmtpServerTls::Certificate;
using Version = SmtpServerTls::Version;

// What a row puts into the system's certificate stores (Windows; elsewhere such rows skip): the
// server's CA as a trusted root, as a distrusted certificate, or as both.
enum class Stores { Untouched, CaInRoot, CaInRootAndDisallowed, CaInDisallowed };

struct ServerRow {
    const char* name;
    RelayTls tls;          // the client's setting
    SmtpServerTls server;  // what the server speaks and shows
    int result;
    std::string host = kRelayName;
    bool systemStore = false;  // the client trusts the system's store instead of the server's CA
    Stores stores = Stores::Untouched;
};

void PrintTo(const ServerRow& row, std::ostream* out)
{
    *out << row.name;
}

SmtpServerTls Server(Mode mode, Certificate certificate = Certificate::Trusted, Version maxVersion = Version::Any,
                     std::string tls12Ciphers = {})
{
    SmtpServerTls tls;
    tls.mode = mode;
    tls.certificate = certificate;
    tls.maxVersion = maxVersion;
    tls.tls12Ciphers = std::move(tls12Ciphers);
    return tls;
}

// TLS 1.2 suites with the client's key sent under the relay's RSA key: no forward secrecy.
const std::string kRsaKeyTransport = "AES128-GCM-SHA256:AES256-GCM-SHA384:AES128-SHA256:AES128-SHA";

// The server's CA in the stores that `stores` names, for the life of the object.
class CaInStores {
public:
    CaInStores(Stores stores, const std::string& caFile)
    {
        if (stores == Stores::CaInRoot || stores == Stores::CaInRootAndDisallowed)
            m_root = std::make_unique<CertificateInSystemStore>("ROOT", caFile);
        if (stores == Stores::CaInDisallowed || stores == Stores::CaInRootAndDisallowed)
            m_disallowed = std::make_unique<CertificateInSystemStore>("Disallowed", caFile);
    }

private:
    std::unique_ptr<CertificateInSystemStore> m_root;
    std::unique_ptr<CertificateInSystemStore> m_disallowed;
};

// The name the server must see in the server name indication: the host without the trailing dot
// of its absolute form, and none ("-") for an address.
std::string ExpectedServerName(const std::string& host)
{
    if (host == "127.0.0.1")
        return "-";
    return !host.empty() && host.back() == '.' ? host.substr(0, host.size() - 1) : host;
}

const ServerRow kServerRows[] = {
    // The plain session as it was: the password crosses as base64, for anyone on the path to read.
    {"OffPlainRelay", RelayTls::Off, Server(Mode::None), 0},
    // Off never uses a relay's STARTTLS; a relay hardened the usual way then offers no AUTH in the
    // clear, so there is no login.
    {"OffHardenedRelay", RelayTls::Off, Server(Mode::StartTls), -1},

    // A relay that offers no TLS keeps working as before.
    {"OpportunisticPlainRelay", RelayTls::Opportunistic, Server(Mode::None), 0},
    {"OpportunisticTrusted", RelayTls::Opportunistic, Server(Mode::StartTls), 0},
    // A self-signed certificate, as on many in-house relays, or one for another name: not
    // verified, but the session is encrypted all the same.
    {"OpportunisticSelfSigned", RelayTls::Opportunistic, Server(Mode::StartTls, Certificate::SelfSigned), 0},
    {"OpportunisticWrongHost", RelayTls::Opportunistic, Server(Mode::StartTls, Certificate::WrongHost), 0},
    // Nothing newer than TLS 1.1: the handshake fails, the session with it; no fall-back to plain.
    {"OpportunisticTls11Relay", RelayTls::Opportunistic,
     Server(Mode::StartTls, Certificate::Trusted, Version::AtMostTls11), -1},
    // A relay that takes only RSA key transport: a session without forward secrecy is no session,
    // verified or not.
    {"OpportunisticRsaKeyTransportOnly", RelayTls::Opportunistic,
     Server(Mode::StartTls, Certificate::Rsa, Version::AtMostTls12, kRsaKeyTransport), -1},

    {"RequiredTrusted", RelayTls::Required, Server(Mode::StartTls), 0},
    // Configured by address: the certificate's IP address entry is what counts.
    {"RequiredAddressInCertificate", RelayTls::Required, Server(Mode::StartTls), 0, "127.0.0.1"},
    {"RequiredSelfSigned", RelayTls::Required, Server(Mode::StartTls, Certificate::SelfSigned), -1},
    // The common name says relay.test, the subject alternative names do not.
    {"RequiredWrongHost", RelayTls::Required, Server(Mode::StartTls, Certificate::WrongHost), -1},
    {"RequiredExpired", RelayTls::Required, Server(Mode::StartTls, Certificate::Expired), -1},
    // A name only in the common name does not count.
    {"RequiredCommonNameOnly", RelayTls::Required, Server(Mode::StartTls, Certificate::CommonNameOnly), -1},
    // Without a CA file the system's trust store decides, and it does not know the test CA.
    {"RequiredSystemStore", RelayTls::Required, Server(Mode::StartTls), -1, kRelayName, true},
    // A relay that offers no STARTTLS (or whose offer was stripped on the way) gets no AUTH,
    // although it offers AUTH in the clear.
    {"RequiredPlainRelay", RelayTls::Required, Server(Mode::None), -1},
    {"RequiredTls11Relay", RelayTls::Required, Server(Mode::StartTls, Certificate::Trusted, Version::AtMostTls11), -1},
    // TLS 1.2 with an ephemeral key exchange, signed by an elliptic-curve or an RSA key; and the
    // usual RSA certificate over TLS 1.3.
    {"RequiredTls12Relay", RelayTls::Required, Server(Mode::StartTls, Certificate::Trusted, Version::AtMostTls12), 0},
    {"RequiredTls12RsaRelay", RelayTls::Required, Server(Mode::StartTls, Certificate::Rsa, Version::AtMostTls12), 0},
    {"RequiredRsaRelay", RelayTls::Required, Server(Mode::StartTls, Certificate::Rsa), 0},
    {"RequiredRsaKeyTransportOnly", RelayTls::Required,
     Server(Mode::StartTls, Certificate::Rsa, Version::AtMostTls12, kRsaKeyTransport), -1},
    // A 1024-bit RSA key is below the security level of every build, whatever its OpenSSL's own
    // default.
    {"RequiredWeakRsaKey", RelayTls::Required, Server(Mode::StartTls, Certificate::WeakRsa), -1},
    {"RequiredWeakRsaKeyTls12", RelayTls::Required, Server(Mode::StartTls, Certificate::WeakRsa, Version::AtMostTls12),
     -1},
    // The relay signs every handshake with its key; a certificate that allows the key only to
    // encipher or to agree on keys does not allow that.
    {"RequiredKeyEnciphermentOnly", RelayTls::Required, Server(Mode::StartTls, Certificate::RsaEnciphermentOnly), -1},
    {"RequiredKeyEnciphermentOnlyTls12", RelayTls::Required,
     Server(Mode::StartTls, Certificate::RsaEnciphermentOnly, Version::AtMostTls12), -1},
    {"RequiredKeyAgreementOnly", RelayTls::Required, Server(Mode::StartTls, Certificate::RsaAgreementOnly), -1},
    {"RequiredKeyAgreementOnlyTls12", RelayTls::Required,
     Server(Mode::StartTls, Certificate::RsaAgreementOnly, Version::AtMostTls12), -1},
    // The absolute form of the name: the same name, checked and sent without the dot.
    {"RequiredTrailingDot", RelayTls::Required, Server(Mode::StartTls), 0, "relay.test."},
    // Windows: a root of the system's store counts, unless the system also distrusts it; and a
    // distrusted certificate is refused in any chain, even one from the configured bundle.
    {"RequiredSystemStoreAddedRoot", RelayTls::Required, Server(Mode::StartTls), 0, kRelayName, true, Stores::CaInRoot},
    {"RequiredSystemStoreDistrustedRoot", RelayTls::Required, Server(Mode::StartTls), -1, kRelayName, true,
     Stores::CaInRootAndDisallowed},
    {"RequiredDistrustedCaFromBundle", RelayTls::Required, Server(Mode::StartTls), -1, kRelayName, false,
     Stores::CaInDisallowed},

    {"ImplicitTrusted", RelayTls::Implicit, Server(Mode::Implicit), 0},
    {"ImplicitSelfSigned", RelayTls::Implicit, Server(Mode::Implicit, Certificate::SelfSigned), -1},
    {"ImplicitWrongHost", RelayTls::Implicit, Server(Mode::Implicit, Certificate::WrongHost), -1},
    {"ImplicitExpired", RelayTls::Implicit, Server(Mode::Implicit, Certificate::Expired), -1},
    {"ImplicitWeakRsaKey", RelayTls::Implicit, Server(Mode::Implicit, Certificate::WeakRsa), -1},
    {"ImplicitKeyEnciphermentOnly", RelayTls::Implicit, Server(Mode::Implicit, Certificate::RsaEnciphermentOnly), -1},
    {"ImplicitTrailingDot", RelayTls::Implicit, Server(Mode::Implicit), 0, "relay.test."},
    // A plain relay on the port: its greeting is no TLS.
    {"ImplicitPlainRelay", RelayTls::Implicit, Server(Mode::None), -1},
};

// Generous for a Python server on a loaded machine; every row but the plain ones is over in a
// fraction of it.
constexpr std::chrono::milliseconds kServerBound = 5s;
constexpr std::chrono::milliseconds kBoundSlack = 500ms;

// One server per kind, started when a row of a suite first needs it, and stopped with the suite.
template <typename Row>
class WithServers : public ::testing::TestWithParam<Row> {
protected:
    static void TearDownTestSuite() { s_servers.clear(); }

    static SmtpServerProcess& ServerFor(const SmtpServerTls& tls)
    {
        const std::string key = std::to_string(static_cast<int>(tls.mode)) + "/" +
                                std::to_string(static_cast<int>(tls.certificate)) + "/" +
                                std::to_string(static_cast<int>(tls.maxVersion)) + "/" + tls.tls12Ciphers;
        auto found = s_servers.find(key);
        if (found == s_servers.end())
            found = s_servers.emplace(key, std::make_unique<SmtpServerProcess>(kUser, kPassword, 0, false, tls)).first;
        return *found->second;
    }

    static std::map<std::string, std::unique_ptr<SmtpServerProcess>> s_servers;
};

template <typename Row>
std::map<std::string, std::unique_ptr<SmtpServerProcess>> WithServers<Row>::s_servers;

class RealServerTls : public WithServers<ServerRow> {};

TEST_P(RealServerTls, EncryptsAndVerifiesAsItsSettingSays)
{
    const ServerRow& row = GetParam();
    if (row.stores != Stores::Untouched && !HasSystemCertificateStores())
        GTEST_SKIP() << "this system keeps no certificate stores of its own: its trust is the bundle's";
    SmtpServerProcess* started = nullptr;
    try {
        started = &ServerFor(row.server);
    } catch (const std::exception& e) {
        FAIL() << "aiosmtpd did not start: " << e.what();
    }
    SmtpServerProcess& server = *started;
    std::unique_ptr<CaInStores> stores;
    try {
        stores = std::make_unique<CaInStores>(row.stores, server.CaFile());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    const PasswordInEnvironment password(kPassword.c_str());
    const bool serverSpeaksTls = row.server.mode != Mode::None;
    // Where the password may cross in the clear: only where no TLS is asked for or offered.
    const bool plainSession = row.tls == RelayTls::Off || (row.tls == RelayTls::Opportunistic && !serverSpeaksTls);

    for (Road road : kBoth) {
        const std::string what = std::string(row.name) + " (" + Name(road) + ", " + Name(row.tls) + ")";
        const std::size_t eventMark = server.Events().size();
        const std::size_t mailMark = server.Mails().size();
        RecordingProxy proxy(server.Port());
        const RelaySettings relay = RelayAt(row.host, proxy.Port(), row.tls,
                                            row.systemStore ? std::string() : server.CaCertificates(), kServerBound);

        const Clock::time_point start = Clock::now();
        const int result = RunOnce(road, relay);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const RecordedTraffic wire = proxy.Finish();
        const std::vector<std::string> allEvents = server.Events();
        const std::vector<std::string> events(allEvents.begin() + static_cast<long>(eventMark), allEvents.end());
        const std::string seen =
            "\nevents: " + JoinWithCommas(events) + "\nclient sent:\n" + Printable(wire.fromClient);

        EXPECT_EQ(result, row.result) << what << ": expected " << row.result << ", got " << result << seen;
        EXPECT_LT(elapsed, kServerBound + kBoundSlack) << what << ": took " << elapsed.count() << " ms";

        bool loggedIn = false, triedToLogIn = false, encrypted = false, sentServerName = false;
        const std::string serverName = "sni " + ExpectedServerName(row.host);
        for (const std::string& event : events) {
            loggedIn = loggedIn || event == "auth-ok " + kUser;
            triedToLogIn = triedToLogIn || event.rfind("auth-", 0) == 0;
            encrypted = encrypted || event == "tls TLSv1.2" || event == "tls TLSv1.3";
            if (event.rfind("sni ", 0) == 0) {
                sentServerName = true;
                EXPECT_EQ(event, serverName) << what << ": the server name indication" << seen;
            }
        }
        if (encrypted) {
            EXPECT_TRUE(sentServerName) << what << ": no handshake seen" << seen;
        }
        if (row.result == 0) {
            EXPECT_TRUE(loggedIn) << what << seen;
            EXPECT_EQ(encrypted, !plainSession)
                << what << ": TLS 1.2 or newer expected " << (plainSession ? "not " : "") << "to be up" << seen;
        } else {
            EXPECT_FALSE(triedToLogIn) << what << ": a credential reached the relay" << seen;
        }
        if (road == Road::Send && row.result == 0) {
            const std::vector<ReceivedMail> mails = server.Mails();
            EXPECT_EQ(mails.size(), mailMark + 1) << what << seen;
            if (mails.size() == mailMark + 1) {
                EXPECT_EQ(mails.back().body, kRequestBody) << what;
            }
        }

        // What the path saw. The checks of the encrypted rows stand only if the proxy does see
        // the password where it does cross in the clear.
        const bool passwordInClear =
            Contains(wire.fromClient, Base64(kPassword)) || Contains(wire.fromClient, kPassword);
        if (plainSession && row.result == 0) {
            EXPECT_TRUE(passwordInClear) << what << ": the recording missed the plain login" << seen;
        } else {
            EXPECT_FALSE(passwordInClear) << what << ": the password crossed the wire in the clear" << seen;
            EXPECT_FALSE(Contains(wire.fromClient, "AUTH")) << what << ": AUTH in the clear" << seen;
        }
        if (row.server.mode == Mode::StartTls &&
            (row.tls == RelayTls::Opportunistic || row.tls == RelayTls::Required)) {
            // In the clear: EHLO and STARTTLS, nothing else.
            const std::size_t startTls = wire.fromClient.find("\r\nSTARTTLS\r\n");
            ASSERT_NE(startTls, std::string::npos) << what << seen;
            const std::string before = wire.fromClient.substr(0, startTls + 2);
            EXPECT_TRUE(before.rfind("EHLO ", 0) == 0 && before.find("\r\n") == before.size() - 2)
                << what << ": before STARTTLS: " << Printable(before);
        }
        if (row.tls == RelayTls::Implicit) {
            EXPECT_FALSE(Contains(wire.fromClient, "EHLO") || Contains(wire.fromClient, "QUIT"))
                << what << ": SMTP in the clear" << seen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tls, RealServerTls, ::testing::ValuesIn(kServerRows),
                         [](const ::testing::TestParamInfo<ServerRow>& row) { return row.param.name; });

// --- The scripted relay: handshakes that do not happen -------------------------------------------

using S = RelayStep;

// The scripted relay speaks no TLS; this EHLO reply only offers it.
const std::pair<RelayStep, RelayReaction> kOffersStartTls = {
    S::Ehlo, Reply("250-relay.test\r\n250-STARTTLS\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n")};
const std::string kReadyForTls = "220 2.0.0 Ready to start TLS\r\n";

enum class Quit { Sent, NotSent, Either };

struct ScriptedRow {
    const char* name;
    RelayTls tls;
    std::vector<std::pair<RelayStep, RelayReaction>> reactions;
    int result;
    Quit quit;
    std::string caCertificates = "";  // PEM text; empty: the system's store
};

void PrintTo(const ScriptedRow& row, std::ostream* out)
{
    *out << row.name;
}

// The rows under `required` load the system's trust store before STARTTLS, which under Wine on a
// loaded machine takes up to about a second of the bound.
constexpr std::chrono::milliseconds kScriptedBound = 2s;

const ScriptedRow kScriptedRows[] = {
    // The relay takes STARTTLS and closes instead of the handshake: the session fails, and does
    // not go on in the clear on that connection, where the password would follow.
    {"HandshakeDropped",
     RelayTls::Opportunistic,
     {kOffersStartTls, {S::StartTls, Drop(kReadyForTls)}},
     -1,
     Quit::NotSent},
    {"HandshakeDroppedRequired",
     RelayTls::Required,
     {kOffersStartTls, {S::StartTls, Drop(kReadyForTls)}},
     -1,
     Quit::NotSent},
    // ... or never answers it: -1 when the bound runs out.
    {"HandshakeSilent",
     RelayTls::Opportunistic,
     {kOffersStartTls, {S::StartTls, Silence(kReadyForTls)}},
     -1,
     Quit::NotSent},
    {"HandshakeSilentRequired",
     RelayTls::Required,
     {kOffersStartTls, {S::StartTls, Silence(kReadyForTls)}},
     -1,
     Quit::NotSent},
    // Bytes after the 220, as an attacker on the path would slip in to be read as if from inside
    // TLS: never taken, the session fails.
    {"BytesAfterReadyForTls",
     RelayTls::Opportunistic,
     {kOffersStartTls, {S::StartTls, Reply(kReadyForTls + "250-relay.test\r\n250 AUTH LOGIN\r\n")}},
     -1,
     Quit::Either},
    // A relay that offers STARTTLS but refuses it: Opportunistic goes on in the clear, as with a
    // relay that offers none; Required sends no credential.
    {"StartTlsRefused",
     RelayTls::Opportunistic,
     {kOffersStartTls, {S::StartTls, Reply("454 4.7.0 TLS not available\r\n")}},
     0,
     Quit::Sent},
    {"StartTlsRefusedRequired",
     RelayTls::Required,
     {kOffersStartTls, {S::StartTls, Reply("454 4.7.0 TLS not available\r\n")}},
     -1,
     Quit::Sent},
    // No STARTTLS offered at all (the scripted relay's own EHLO reply).
    {"NoStartTlsRequired", RelayTls::Required, {}, -1, Quit::Sent},
    // Certificate authorities that cannot be loaded fail the session before STARTTLS goes out:
    // a block that is no certificate, and text that holds none.
    {"CaCertificatesBroken",
     RelayTls::Required,
     {kOffersStartTls},
     -1,
     Quit::Sent,
     "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n"},
    {"CaCertificatesNone", RelayTls::Required, {kOffersStartTls}, -1, Quit::Sent, "no certificate here\n"},
    // Implicit TLS to a relay that greets in plain text: no TLS, no SMTP.
    {"ImplicitToPlainRelay", RelayTls::Implicit, {}, -1, Quit::NotSent},
    // Implicit TLS to a relay that never answers the handshake.
    {"ImplicitHandshakeSilent", RelayTls::Implicit, {{S::Greeting, Silence()}}, -1, Quit::NotSent},
};

class ScriptedTls : public ::testing::TestWithParam<ScriptedRow> {};

TEST_P(ScriptedTls, FailsWithoutACredentialInTheClear)
{
    const ScriptedRow& row = GetParam();
    const PasswordInEnvironment password(kPassword.c_str());
    for (Road road : kBoth) {
        const std::string what = std::string(row.name) + " (" + Name(road) + ", " + Name(row.tls) + ")";
        RelayScript script;
        script.reactions = {row.reactions.begin(), row.reactions.end()};
        script.userName = kUser;
        script.password = kPassword;
        ScriptedRelay relay(script);
        const RelaySettings settings = RelayAt(kRelayName, relay.Port(), row.tls, row.caCertificates, kScriptedBound);

        const Clock::time_point start = Clock::now();
        const int result = RunOnce(road, settings);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const RelayTranscript transcript = relay.Finish();

        EXPECT_EQ(result, row.result) << what << ": expected " << row.result << ", got " << result
                                      << "\nrelay saw: " << Printable(transcript.Dump());
        EXPECT_LT(elapsed, kScriptedBound + kBoundSlack) << what << ": took " << elapsed.count() << " ms";
        bool sentAuth = false, sentStartTls = false;
        for (const std::string& command : transcript.commands) {
            sentAuth = sentAuth || command.rfind("AUTH", 0) == 0;
            sentStartTls = sentStartTls || command == "STARTTLS";
        }
        // Only the refused STARTTLS under Opportunistic leaves a plain session with a login.
        EXPECT_EQ(sentAuth, row.result == 0) << what << "\nrelay saw: " << Printable(transcript.Dump());
        if (!row.caCertificates.empty()) {
            EXPECT_FALSE(sentStartTls) << what << "\nrelay saw: " << Printable(transcript.Dump());
        }
        if (row.quit != Quit::Either) {
            EXPECT_EQ(transcript.ReceivedQuit(), row.quit == Quit::Sent)
                << what << ": QUIT expected " << (row.quit == Quit::Sent ? "sent" : "not sent")
                << "\nrelay saw: " << Printable(transcript.Dump());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tls, ScriptedTls, ::testing::ValuesIn(kScriptedRows),
                         [](const ::testing::TestParamInfo<ScriptedRow>& row) { return row.param.name; });

// --- A relay that floods TLS records without data ----------------------------------------------

struct FloodRow {
    const char* name;
    TlsFlood flood;
};

void PrintTo(const FloodRow& row, std::ostream* out)
{
    *out << row.name;
}

const FloodRow kFloodRows[] = {
    // Each asks for a key update in return, which the relay throws away unread by TLS ...
    {"KeyUpdates", TlsFlood::KeyUpdates},
    // ... or leaves unread, until the client can send nothing more.
    {"KeyUpdatesUnread", TlsFlood::KeyUpdatesUnread},
};

// No trust store to load: the bound goes to the handshake and the flood.
constexpr std::chrono::milliseconds kFloodBound = 1s;

class TlsFloodAfterHandshake : public ::testing::TestWithParam<FloodRow> {};

TEST_P(TlsFloodAfterHandshake, FailsWithinTheBound)
{
    const FloodRow& row = GetParam();
    const PasswordInEnvironment password(kPassword.c_str());
    for (Road road : kBoth) {
        const std::string what = std::string(row.name) + " (" + Name(road) + ")";
        TlsFloodRelay relay(row.flood);
        // Opportunistic: the relay shows a certificate of its own making.
        const RelaySettings settings = RelayAt(kRelayName, relay.Port(), RelayTls::Opportunistic, "", kFloodBound);

        const Clock::time_point start = Clock::now();
        const int result = RunOnce(road, settings);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const TlsFloodTranscript transcript = relay.Finish();

        EXPECT_EQ(result, -1) << what << "\nrelay saw: " << transcript.Dump();
        EXPECT_LT(elapsed, kFloodBound + kBoundSlack)
            << what << ": took " << elapsed.count() << " ms, bound " << kFloodBound.count() << " ms";
        EXPECT_TRUE(transcript.handshakeDone && transcript.floodMessages > 0)
            << what << ": the flood never began\nrelay saw: " << transcript.Dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Tls, TlsFloodAfterHandshake, ::testing::ValuesIn(kFloodRows),
                         [](const ::testing::TestParamInfo<FloodRow>& row) { return row.param.name; });

// --- Why a certificate is refused ----------------------------------------------------------------

// The reason travels with the failure of the handshake, for whoever reports it.
struct RefusalRow {
    const char* name;
    SmtpServerTls server;  // TLS from the first byte
    std::string reason;    // part of the failure's text; empty: the certificate is taken
    Stores stores = Stores::Untouched;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

const RefusalRow kRefusalRows[] = {
    {"Trusted", Server(Mode::Implicit), ""},
    // OpenSSL's verification result, and the certificate it concerns.
    {"Expired", Server(Mode::Implicit, Certificate::Expired),
     "certificate has expired (certificate at depth 0: CN=relay.test)"},
    {"WrongHost", Server(Mode::Implicit, Certificate::WrongHost), "hostname mismatch"},
    {"SelfSigned", Server(Mode::Implicit, Certificate::SelfSigned), "self-signed certificate"},
    {"WeakRsaKey", Server(Mode::Implicit, Certificate::WeakRsa), "EE certificate key too weak"},
    // The program's own checks.
    {"KeyEnciphermentOnly", Server(Mode::Implicit, Certificate::RsaEnciphermentOnly),
     "key usage does not include digital signature"},
    {"DistrustedCa", Server(Mode::Implicit),
     "the system distrusts this certificate (certificate at depth 1: CN=Test Relay CA)", Stores::CaInDisallowed},
};

class CertificateRefusal : public WithServers<RefusalRow> {};

TEST_P(CertificateRefusal, TravelsWithTheFailure)
{
    const RefusalRow& row = GetParam();
    if (row.stores != Stores::Untouched && !HasSystemCertificateStores())
        GTEST_SKIP() << "this system keeps no certificate stores of its own: its trust is the bundle's";
    std::string failure;
    try {
        SmtpServerProcess& server = ServerFor(row.server);
        const CaInStores stores(row.stores, server.CaFile());
        const SessionClock::time_point deadline = SessionClock::now() + kServerBound;
        const RelayTlsContext tls(kRelayName, server.CaCertificates(), true);
        SmtpConnection connection(ConnectToRelay({Poco::Net::SocketAddress("127.0.0.1", server.Port())}, deadline),
                                  deadline);
        try {
            connection.StartTls(tls);
        } catch (const Poco::Exception& e) {
            failure = e.displayText();
        }
        EXPECT_EQ(tls.CertificateRefusal().empty(), row.reason.empty()) << tls.CertificateRefusal();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    if (row.reason.empty()) {
        EXPECT_EQ(failure, "");
    } else {
        EXPECT_TRUE(Contains(failure, row.reason)) << "expected \"" << row.reason << "\" in: " << failure;
    }

    // A probe's report of the same relay: the TLS step with the reason, and the certificate shown
    // (subject first), refused or not.
    try {
        SmtpServerProcess& server = ServerFor(row.server);
        const CaInStores stores(row.stores, server.CaFile());
        const PasswordInEnvironment password(kPassword.c_str());
        SessionReport report;
        std::string shown;
        report.observe = [&shown](const SessionEvent& event) {
            shown += event.text + "\n";
            for (const std::string& detail : event.details)
                shown += detail + "\n";
        };
        const int result = ProbeMailServer(
            RelayAt(kRelayName, server.Port(), RelayTls::Implicit, server.CaCertificates(), kServerBound), report);
        const SessionOutcome& outcome = report.outcome;
        EXPECT_TRUE(Contains(shown, "subject  ")) << "no certificate in the report:\n" << shown;
        if (row.reason.empty()) {
            EXPECT_EQ(result, 0) << outcome.reason;
            EXPECT_TRUE(Contains(shown, "the certificate is verified")) << shown;
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(SessionStepName(outcome.step), std::string(SessionStepName(SessionStep::Tls))) << outcome.reason;
            EXPECT_TRUE(Contains(outcome.reason, row.reason))
                << "expected \"" << row.reason << "\" in the outcome: " << outcome.reason;
        }
        EXPECT_FALSE(Contains(shown + outcome.reason, kPassword)) << shown;
        EXPECT_FALSE(Contains(shown + outcome.reason, Base64(kPassword))) << shown;
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Tls, CertificateRefusal, ::testing::ValuesIn(kRefusalRows),
                         [](const ::testing::TestParamInfo<RefusalRow>& row) { return row.param.name; });

// --- The platform's trust store ------------------------------------------------------------------

// The system's store, as the platform file reads it, is not empty on a computer with the usual
// roots (Debian's ca-certificates; on Windows, and under Wine, the "ROOT" store).
TEST(SystemTrustStore, HoldsTheComputersRoots)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(context, nullptr);
    try {
        AddSystemTrustStore(context);
    } catch (const std::exception& e) {
        SSL_CTX_free(context);
        FAIL() << e.what();
    }
    const int roots = sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context)));
    SSL_CTX_free(context);
    EXPECT_GT(roots, 0);
}

}  // namespace
