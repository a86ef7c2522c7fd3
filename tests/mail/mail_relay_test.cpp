// SendRequestMail and ProbeMailServer against a scripted relay on 127.0.0.1: every failure of the
// dialogue ends in -1 within the session's bound, QUIT goes out exactly when a greeting was
// accepted and the connection still stands, and the LOGIN exchange, the message's wire form and
// the refusal of a header-breaking reply address hold.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include "common/settings.h"
#include "mail/request_mail.h"
#include "support/scripted_relay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kUser = "licensing@test.invalid";
const std::string kRecipient = "requests@test.invalid";
const std::string kPassword = "relay-test-password";

// Short bounds keep the silent and dripping rows quick; the guard only catches a hang.
constexpr std::chrono::milliseconds kBound = 1s;
constexpr std::chrono::milliseconds kHangGuard = 3s;

enum class Road { Probe, Send };
const std::vector<Road> kBoth = {Road::Probe, Road::Send};
const std::vector<Road> kSendOnly = {Road::Send};

const char* Name(Road road)
{
    return road == Road::Probe ? "probe" : "send";
}

// Sets the password variable for the life of a test and restores what was there.
class PasswordInEnvironment {
public:
    explicit PasswordInEnvironment(const char* value)
    {
        if (const char* old = std::getenv(settings::SmtpPasswordVariable)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(settings::SmtpPasswordVariable, value, 1);
        else
            unsetenv(settings::SmtpPasswordVariable);
    }
    ~PasswordInEnvironment()
    {
        if (m_had)
            setenv(settings::SmtpPasswordVariable, m_old.c_str(), 1);
        else
            unsetenv(settings::SmtpPasswordVariable);
    }

private:
    bool m_had = false;
    std::string m_old;
};

RelaySettings RelayAt(const std::string& host, unsigned short port, std::chrono::milliseconds bound)
{
    RelaySettings relay;
    relay.host = host;
    relay.port = port;
    relay.licensingMailbox = kUser;
    relay.requestMailbox = kRecipient;
    relay.probeBound = bound;
    relay.sendBound = bound;
    return relay;
}

RelayScript ScriptWith(std::vector<std::pair<RelayStep, RelayReaction>> reactions,
                       bool passwordFirst = false)
{
    RelayScript script;
    script.reactions = {reactions.begin(), reactions.end()};
    script.userName = kUser;
    script.password = kPassword;
    script.passwordFirst = passwordFirst;
    return script;
}

int RunOnce(Road road, const RelaySettings& relay, const std::string& replyAddress = "buyer@example.com")
{
    if (road == Road::Probe)
        return ProbeMailServer(relay);
    return SendRequestMail(relay, u"request line one\nrequest line two\n", u"Reseller",
                           replyAddress);
}

// A reply that would take 10 s to arrive at the relay's 100 ms per byte.
std::string LongReply(const char* code)
{
    return std::string(code) + " " + std::string(100, 'x') + "\r\n";
}

// --- The failure list --------------------------------------------------------------------------

enum class Target { Relay, RefusingPort, UnresolvableHost };
enum class Quit { Sent, NotSent, Unobservable };

struct FailureRow {
    const char* name;
    std::vector<Road> roads;
    Target target;
    std::vector<std::pair<RelayStep, RelayReaction>> reactions;
    Quit quit;
    std::chrono::milliseconds bound = kBound;
    std::chrono::milliseconds guard = kBound + kHangGuard;
};

// gtest names the row in its messages by this instead of by its bytes.
void PrintTo(const FailureRow& row, std::ostream* out)
{
    *out << row.name;
}

using S = RelayStep;

// A relay that refuses EHLO for good, so that the client falls back to HELO.
const std::pair<RelayStep, RelayReaction> kEhloRefused = {S::Ehlo, Reply("502 5.5.1 EHLO not implemented\r\n")};

const FailureRow kFailureRows[] = {
    // Nothing listens on the port: the connect is refused.
    {"RefusedConnection", kBoth, Target::RefusingPort, {}, Quit::NotSent},
    // The relay's name does not resolve (.invalid never does).
    {"UnresolvableHost", kBoth, Target::UnresolvableHost, {}, Quit::NotSent},

    // Greeting: not 2xx, never, gone, one byte at a time, or cut.
    {"GreetingTransient", kBoth, Target::Relay, {{S::Greeting, Reply("421 4.3.2 Busy\r\n")}}, Quit::NotSent},
    {"GreetingPermanent", kBoth, Target::Relay, {{S::Greeting, Reply("554 5.3.2 No service\r\n")}}, Quit::NotSent},
    {"GreetingSilent", kBoth, Target::Relay, {{S::Greeting, Silence()}}, Quit::NotSent},
    {"GreetingDropped", kBoth, Target::Relay, {{S::Greeting, Drop()}}, Quit::NotSent},
    {"GreetingDripped", kBoth, Target::Relay, {{S::Greeting, Drip(LongReply("220"))}}, Quit::NotSent},
    // "220-" and then the end of the stream: the library spins on this for ever. It must fail at
    // once, so the bound is the product's full one and only the hang guard is short.
    {"GreetingCutMultiline", kBoth, Target::Relay, {{S::Greeting, Drop("220-")}}, Quit::NotSent, 60s, kHangGuard},

    // EHLO and its HELO fallback.
    {"EhloTransient", kBoth, Target::Relay, {{S::Ehlo, Reply("421 4.7.0 Try later\r\n")}}, Quit::Sent},
    // HELO is accepted, but a HELO reply advertises no AUTH, so there is no LOGIN to use.
    {"EhloRefusedHeloAccepted", kBoth, Target::Relay, {kEhloRefused}, Quit::Sent},
    {"EhloAndHeloRefused", kBoth, Target::Relay, {kEhloRefused, {S::Helo, Reply("550 5.7.1 Go away\r\n")}}, Quit::Sent},
    {"HeloTransient", kBoth, Target::Relay, {kEhloRefused, {S::Helo, Reply("421 4.7.0 Try later\r\n")}}, Quit::Sent},
    {"EhloSilent", kBoth, Target::Relay, {{S::Ehlo, Silence()}}, Quit::Sent},
    {"HeloSilent", kBoth, Target::Relay, {kEhloRefused, {S::Helo, Silence()}}, Quit::Sent},
    {"EhloDropped", kBoth, Target::Relay, {{S::Ehlo, Drop()}}, Quit::NotSent},
    {"HeloDropped", kBoth, Target::Relay, {kEhloRefused, {S::Helo, Drop()}}, Quit::NotSent},
    {"EhloDripped", kBoth, Target::Relay, {{S::Ehlo, Drip(LongReply("250"))}}, Quit::Sent},
    // The first line of a multi-line reply, then the end of the stream.
    {"EhloCutMultiline", kBoth, Target::Relay, {{S::Ehlo, Drop("250-relay.test\r\n250-AUTH LOGIN\r\n")}}, Quit::NotSent, 60s, kHangGuard},

    // No LOGIN among the mechanisms.
    {"NoAuthLine", kBoth, Target::Relay, {{S::Ehlo, Reply("250-relay.test\r\n250 8BITMIME\r\n")}}, Quit::Sent},
    {"OnlyOtherMechanisms", kBoth, Target::Relay, {{S::Ehlo, Reply("250-relay.test\r\n250 AUTH PLAIN CRAM-MD5\r\n")}}, Quit::Sent},
    // "LOGIN" is in the reply, but not as a mechanism of the AUTH line: the library took any
    // occurrence as an offer.
    {"LoginOnlyAsSubstring", kBoth, Target::Relay, {{S::Ehlo, Reply("250-login.relay.test\r\n250-X-LOGIN-HINT\r\n250 AUTH PLAIN XLOGIN\r\n")}}, Quit::Sent},

    // The AUTH LOGIN command.
    {"AuthLoginTransient", kBoth, Target::Relay, {{S::AuthLogin, Reply("454 4.7.0 Temporary failure\r\n")}}, Quit::Sent},
    {"AuthLoginPermanent", kBoth, Target::Relay, {{S::AuthLogin, Reply("504 5.5.4 Unrecognized\r\n")}}, Quit::Sent},
    {"AuthLoginSilent", kBoth, Target::Relay, {{S::AuthLogin, Silence()}}, Quit::Sent},
    {"AuthLoginDropped", kBoth, Target::Relay, {{S::AuthLogin, Drop()}}, Quit::NotSent},
    // Success without a single challenge answered: no credential was checked.
    {"AuthLoginAcceptedUnasked", kBoth, Target::Relay, {{S::AuthLogin, Reply("235 2.7.0 OK\r\n")}}, Quit::Sent},

    // The answer to the first challenge.
    {"FirstCredentialTransient", kBoth, Target::Relay, {{S::FirstCredential, Reply("454 4.7.0 Temporary failure\r\n")}}, Quit::Sent},
    {"FirstCredentialPermanent", kBoth, Target::Relay, {{S::FirstCredential, Reply("535 5.7.8 Bad user\r\n")}}, Quit::Sent},
    {"FirstCredentialSilent", kBoth, Target::Relay, {{S::FirstCredential, Silence()}}, Quit::Sent},
    {"FirstCredentialDropped", kBoth, Target::Relay, {{S::FirstCredential, Drop()}}, Quit::NotSent},

    // The answer to the second challenge.
    {"SecondCredentialTransient", kBoth, Target::Relay, {{S::SecondCredential, Reply("454 4.7.0 Temporary failure\r\n")}}, Quit::Sent},
    {"SecondCredentialPermanent", kBoth, Target::Relay, {{S::SecondCredential, Reply("535 5.7.8 Bad credentials\r\n")}}, Quit::Sent},
    {"SecondCredentialSilent", kBoth, Target::Relay, {{S::SecondCredential, Silence()}}, Quit::Sent},
    {"SecondCredentialDropped", kBoth, Target::Relay, {{S::SecondCredential, Drop()}}, Quit::NotSent},
    // A 2xx that is not 235 does not say the login succeeded.
    {"SecondCredentialNot235", kBoth, Target::Relay, {{S::SecondCredential, Reply("250 2.0.0 OK\r\n")}}, Quit::Sent},

    // MAIL FROM, RCPT TO, DATA, the message: the send's own steps.
    {"MailFromTransient", kSendOnly, Target::Relay, {{S::MailFrom, Reply("451 4.3.0 Try later\r\n")}}, Quit::Sent},
    {"MailFromPermanent", kSendOnly, Target::Relay, {{S::MailFrom, Reply("550 5.7.1 Sender rejected\r\n")}}, Quit::Sent},
    {"MailFromSilent", kSendOnly, Target::Relay, {{S::MailFrom, Silence()}}, Quit::Sent},
    {"MailFromDropped", kSendOnly, Target::Relay, {{S::MailFrom, Drop()}}, Quit::NotSent},
    {"RcptToTransient", kSendOnly, Target::Relay, {{S::RcptTo, Reply("450 4.2.0 Mailbox busy\r\n")}}, Quit::Sent},
    {"RcptToPermanent", kSendOnly, Target::Relay, {{S::RcptTo, Reply("550 5.1.1 No such user\r\n")}}, Quit::Sent},
    {"RcptToSilent", kSendOnly, Target::Relay, {{S::RcptTo, Silence()}}, Quit::Sent},
    {"RcptToDropped", kSendOnly, Target::Relay, {{S::RcptTo, Drop()}}, Quit::NotSent},
    {"DataTransient", kSendOnly, Target::Relay, {{S::Data, Reply("451 4.3.0 Try later\r\n")}}, Quit::Sent},
    {"DataPermanent", kSendOnly, Target::Relay, {{S::Data, Reply("554 5.5.1 No valid recipients\r\n")}}, Quit::Sent},
    {"DataSilent", kSendOnly, Target::Relay, {{S::Data, Silence()}}, Quit::Sent},
    {"DataDropped", kSendOnly, Target::Relay, {{S::Data, Drop()}}, Quit::NotSent},
    // The relay goes away while the message is still coming in.
    {"DroppedMidData", kSendOnly, Target::Relay, {{S::DataLine, Drop()}}, Quit::NotSent},
    {"MessageTransient", kSendOnly, Target::Relay, {{S::EndOfData, Reply("451 4.3.0 Queue full\r\n")}}, Quit::Sent},
    {"MessagePermanent", kSendOnly, Target::Relay, {{S::EndOfData, Reply("554 5.7.1 Rejected as spam\r\n")}}, Quit::Sent},
    {"MessageSilent", kSendOnly, Target::Relay, {{S::EndOfData, Silence()}}, Quit::Sent},
    {"MessageDropped", kSendOnly, Target::Relay, {{S::EndOfData, Drop()}}, Quit::NotSent},
    {"MessageDripped", kSendOnly, Target::Relay, {{S::EndOfData, Drip(LongReply("250"))}}, Quit::Sent},

    // QUIT itself goes unanswered: the session's last step failed.
    {"QuitSilent", kBoth, Target::Relay, {{S::Quit, Silence()}}, Quit::Sent},
    {"QuitDropped", kBoth, Target::Relay, {{S::Quit, Drop()}}, Quit::Sent},

    // The relay aborts the connection after the greeting; what the client sends after an RST
    // cannot be seen.
    {"ResetAfterGreeting", kBoth, Target::Relay, {{S::Ehlo, Reset()}}, Quit::Unobservable},
};

class FailureList : public ::testing::TestWithParam<FailureRow> {};

TEST_P(FailureList, EndsInFailureWithinItsBound)
{
    const FailureRow& row = GetParam();
    const PasswordInEnvironment password(kPassword.c_str());
    for (Road road : row.roads) {
        ScriptedRelay relay(ScriptWith(row.reactions));
        std::string host = "127.0.0.1";
        unsigned short port = relay.Port();
        // Bound but not listening: connects to it are refused, and no one else can take it.
        Poco::Net::StreamSocket refusing;
        if (row.target == Target::RefusingPort) {
            refusing.impl()->bind(Poco::Net::SocketAddress("127.0.0.1", 0));
            port = refusing.address().port();
        } else if (row.target == Target::UnresolvableHost) {
            host = "relay.invalid";
        }

        const Clock::time_point start = Clock::now();
        const int result = RunOnce(road, RelayAt(host, port, row.bound));
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const RelayTranscript transcript = relay.Finish();

        EXPECT_EQ(result, -1) << row.name << " (" << Name(road) << "): expected -1, got " << result
                              << "\nrelay saw: " << transcript.Dump();
        EXPECT_LT(elapsed, row.guard) << row.name << " (" << Name(road) << "): took " << elapsed.count()
                                      << " ms, bound " << row.bound.count() << " ms";
        if (row.quit != Quit::Unobservable) {
            const bool expected = row.quit == Quit::Sent;
            EXPECT_EQ(transcript.ReceivedQuit(), expected)
                << row.name << " (" << Name(road) << "): QUIT expected " << (expected ? "sent" : "not sent")
                << ", actual " << (transcript.ReceivedQuit() ? "sent" : "not sent")
                << "\nrelay saw: " << transcript.Dump();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, FailureList, ::testing::ValuesIn(kFailureRows),
                         [](const ::testing::TestParamInfo<FailureRow>& row) { return row.param.name; });

// --- LOGIN as relays really ask for it ---------------------------------------------------------

TEST(LoginExchange, AnswersEveryChallengeFormInTheRelaysOrder)
{
    const struct {
        const char* what;
        std::vector<std::pair<RelayStep, RelayReaction>> reactions;
        bool passwordFirst;
    } cases[] = {
        // The common prompts, "Username:" then "Password:".
        {"Username then Password", {}, false},
        // aiosmtpd's stock prompts, "User Name\0" and "Password\0": the library sent nothing to
        // these and reported the login a success.
        {"User Name prompt",
         {{S::AuthLogin, Reply("334 VXNlciBOYW1lAA==\r\n")}, {S::FirstCredential, Reply("334 UGFzc3dvcmQA\r\n")}},
         false},
        // Challenges without any text.
        {"bare 334", {{S::AuthLogin, Reply("334\r\n")}, {S::FirstCredential, Reply("334 \r\n")}}, false},
        // The relay asks for the password first; the answers follow its order.
        {"Password first", {}, true},
        // Extension keywords and mechanism names are case-insensitive.
        {"lower-case AUTH line", {{S::Ehlo, Reply("250-relay.test\r\n250 auth plain login\r\n")}}, false},
        // The older "AUTH=" form.
        {"AUTH= line", {{S::Ehlo, Reply("250-relay.test\r\n250 AUTH=LOGIN PLAIN\r\n")}}, false},
    };
    const PasswordInEnvironment password(kPassword.c_str());
    for (const auto& c : cases) {
        for (Road road : kBoth) {
            // The relay answers 235 only to the right user name and password in the right order.
            ScriptedRelay relay(ScriptWith(c.reactions, c.passwordFirst));
            const int result = RunOnce(road, RelayAt("127.0.0.1", relay.Port(), kBound));
            const RelayTranscript transcript = relay.Finish();
            EXPECT_EQ(result, 0) << c.what << " (" << Name(road) << "): expected 0, got " << result
                                 << "\nrelay saw: " << transcript.Dump();
            EXPECT_TRUE(transcript.ReceivedQuit()) << c.what << " (" << Name(road) << ")\nrelay saw: " << transcript.Dump();
        }
    }
}

// --- The message on the wire -------------------------------------------------------------------

TEST(MessageOnTheWire, HasCrlfLineEndsAndStuffedDots)
{
    const PasswordInEnvironment password(kPassword.c_str());
    ScriptedRelay relay(ScriptWith({}));
    // LF, CRLF and a lone CR; a line holding a single "." (which would end the data early) and
    // lines that begin with dots.
    const std::u16string text = u"first\n.\nafter the dot\r\n..two dots\rlone CR\n.last";
    const int result = SendRequestMail(RelayAt("127.0.0.1", relay.Port(), kBound), text,
                                       u"Reseller", "buyer@example.com");
    const RelayTranscript transcript = relay.Finish();
    ASSERT_EQ(result, 0) << "relay saw: " << transcript.Dump();

    const std::string& data = transcript.data;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n') {
            ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare LF at " << i << " of:\n" << data;
        }
        if (data[i] == '\r') {
            ASSERT_TRUE(i + 1 < data.size() && data[i + 1] == '\n') << "bare CR at " << i << " of:\n" << data;
        }
    }
    const std::size_t bodyStart = data.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos) << data;
    EXPECT_EQ(data.substr(bodyStart + 4),
              "first\r\n..\r\nafter the dot\r\n...two dots\r\nlone CR\r\n..last\r\n.\r\n");
}

// --- Refused before any network activity -------------------------------------------------------

TEST(RefusedBeforeConnecting, ControlBytesInReplyAddressOrNoPassword)
{
    const struct {
        const char* what;
        std::vector<Road> roads;
        std::string replyAddress;
        const char* password;  // nullptr: the variable is not set
    } cases[] = {
        // CR LF would end the Reply-to header and add a Bcc header of the address's own.
        {"CRLF and a header", kSendOnly, "buyer@example.com\r\nBcc: someone@example.com", kPassword.c_str()},
        {"lone LF", kSendOnly, "buyer@example.com\n", kPassword.c_str()},
        {"lone CR", kSendOnly, "buyer@example.com\r", kPassword.c_str()},
        {"TAB", kSendOnly, "buyer@\texample.com", kPassword.c_str()},
        {"NUL", kSendOnly, std::string("buyer@\0example.com", 18), kPassword.c_str()},
        {"ESC", kSendOnly, "buyer@\x1b" "example.com", kPassword.c_str()},
        {"DEL", kSendOnly, "buyer@\x7f" "example.com", kPassword.c_str()},
        // Without a password there is nothing to log in with, so no connection is opened.
        {"password not set", kBoth, "buyer@example.com", nullptr},
        {"password empty", kBoth, "buyer@example.com", ""},
    };
    for (const auto& c : cases) {
        const PasswordInEnvironment password(c.password);
        for (Road road : c.roads) {
            ScriptedRelay relay(ScriptWith({}));
            const int result = RunOnce(road, RelayAt("127.0.0.1", relay.Port(), kBound), c.replyAddress);
            const RelayTranscript transcript = relay.Finish();
            EXPECT_EQ(result, -1) << c.what << " (" << Name(road) << "): expected -1, got " << result;
            EXPECT_FALSE(transcript.connected) << c.what << " (" << Name(road) << "): relay saw " << transcript.Dump();
        }
    }
}

}  // namespace
