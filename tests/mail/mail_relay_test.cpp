// SendRequestMail and ProbeMailServer against a scripted relay on 127.0.0.1: every failure of the
// dialogue ends in -1 within the session's bound and with flat memory, QUIT goes out exactly when
// a greeting was accepted and the connection still stands and never changes a settled outcome,
// every address of the relay is tried, and the LOGIN exchange, the message's wire form and the
// refusal of a header-breaking reply address hold.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>

#include "common/settings.h"
#include "mail/request_mail.h"
#include "mail/session_report.h"
#include "support/mail_fixtures.h"
#include "support/peak_memory.h"
#include "support/scripted_relay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kUser = kTestLicensingMailbox;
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

RelaySettings RelayAt(const std::string& host, unsigned short port, std::chrono::milliseconds bound)
{
    return TestRelaySettings(host, port, bound);
}

RelayScript ScriptWith(std::vector<std::pair<RelayStep, RelayReaction>> reactions)
{
    RelayScript script;
    script.reactions = {reactions.begin(), reactions.end()};
    script.userName = kUser;
    script.password = kPassword;
    return script;
}

int RunOnce(Road road, const RelaySettings& relay, const std::string& replyAddress = "buyer@example.com")
{
    if (road == Road::Probe)
        return ProbeMailServer(relay);
    return SendRequestMail(relay, u"request line one\nrequest line two\n", u"Reseller", replyAddress);
}

int RunOnce(Road road, const RelaySettings& relay, SessionReport& report)
{
    if (road == Road::Probe)
        return ProbeMailServer(relay, report);
    return SendRequestMail(relay, u"request line one\nrequest line two\n", u"Reseller", "buyer@example.com", report);
}

std::string Base64Of(const std::string& text)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder << text;
    encoder.close();
    return out.str();
}

// A reply that would take 10 s to arrive at the relay's 100 ms per byte.
std::string LongReply(const char* code)
{
    return std::string(code) + " " + std::string(100, 'x') + "\r\n";
}

// A name lookup that answers only when the test is over, like a resolver behind a dead name
// server. The session abandons it at its deadline; the release lets the thread end.
class SilentResolver {
public:
    ~SilentResolver()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    RelayLookUp LookUp() const
    {
        return [state = m_state](const std::string& host) -> std::vector<std::string> {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->changed.wait(lock, [&state] { return state->released; });
            throw Poco::Net::HostNotFoundException(host);
        };
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A listener on [::1]:port whose backlog is full: SYNs to it go unanswered, as on a dead IPv6
// path. Empty when the IPv6 loopback is not there or the port is taken on it.
struct BlackHole {
    Poco::Net::ServerSocket listener;
    Poco::Net::StreamSocket filler;
};
std::unique_ptr<BlackHole> BlackHoleOnIpv6Loopback(unsigned short port)
{
    try {
        auto hole = std::make_unique<BlackHole>();
        hole->listener = Poco::Net::ServerSocket(Poco::Net::SocketAddress("::1", port), 0);
        hole->filler.connect(Poco::Net::SocketAddress("::1", port));
        return hole;
    } catch (const Poco::Exception&) {
        return nullptr;
    }
}

bool HasIpv6Loopback()
{
    try {
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("::1", 0));
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

// --- Whole sessions: every failure, and the outcomes that QUIT cannot change -------------------

enum class Target {
    Relay,
    RefusingPort,
    UnresolvableHost,
    SilentResolver,          // the name lookup never answers
    Ipv6RefusedThenRelay,    // the name has [::1] first, where nothing listens, then 127.0.0.1
    Ipv6BlackHoleThenRelay,  // the same, but [::1] swallows the connect
};
enum class Quit { Sent, NotSent, Unobservable };

struct SessionRow {
    const char* name;
    std::vector<Road> roads;
    Target target;
    std::vector<std::pair<RelayStep, RelayReaction>> reactions;
    Quit quit;
    std::chrono::milliseconds bound = kBound;
    std::chrono::milliseconds guard = kBound + kHangGuard;
    int result = -1;
    // Whether the relay offers PIPELINING, so that the client sends the envelope as one group.
    bool pipelining = true;
};

// gtest names the row in its messages by this instead of by its bytes.
void PrintTo(const SessionRow& row, std::ostream* out)
{
    *out << row.name;
}

using S = RelayStep;

// A relay that refuses EHLO for good, so that the client falls back to HELO.
const std::pair<RelayStep, RelayReaction> kEhloRefused = {S::Ehlo, Reply("502 5.5.1 EHLO not implemented\r\n")};

// Continuation lines without end, sent as fast as the client takes them.
const std::string kEndlessGreeting = "220-relay.test " + std::string(60, 'x') + "\r\n";
const std::string kEndlessEhlo = "250-" + std::string(60, 'x') + "\r\n";

const SessionRow kSessionRows[] = {
    // Nothing listens on the port: the connect is refused.
    {"RefusedConnection", kBoth, Target::RefusingPort, {}, Quit::NotSent},
    // The relay's name does not resolve (.invalid never does).
    {"UnresolvableHost", kBoth, Target::UnresolvableHost, {}, Quit::NotSent},
    // The resolver never answers: the lookup ends with the bound, not when the resolver gives up.
    {"ResolverNeverAnswers", kBoth, Target::SilentResolver, {}, Quit::NotSent, kBound, kBound + 300ms},

    // Every address of the name is tried in the resolver's order: the IPv6 one first, which
    // fails, then the IPv4 one of the relay.
    {"Ipv6RefusedThenIpv4", kBoth, Target::Ipv6RefusedThenRelay, {}, Quit::Sent, kBound, kBound + kHangGuard, 0},
    // The IPv6 connect never completes; the IPv4 address is tried alongside it after a quarter
    // of a second, not when the bound (the product's full one here) runs out.
    {"Ipv6BlackHoleThenIpv4", kBoth, Target::Ipv6BlackHoleThenRelay, {}, Quit::Sent, 60s, 2s, 0},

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
    {"EhloCutMultiline",
     kBoth,
     Target::Relay,
     {{S::Ehlo, Drop("250-relay.test\r\n250-AUTH LOGIN\r\n")}},
     Quit::NotSent,
     60s,
     kHangGuard},

    // Replies without end fail as soon as they pass the reply limits, long before the bound,
    // and with memory flat (checked for every row).
    {"GreetingEndlessLines",
     kBoth,
     Target::Relay,
     {{S::Greeting, Flood(kEndlessGreeting)}},
     Quit::NotSent,
     60s,
     kHangGuard},
    {"EhloEndlessLines", kBoth, Target::Relay, {{S::Ehlo, Flood(kEndlessEhlo)}}, Quit::Sent, 60s, kHangGuard},
    // One line that never ends.
    {"EhloEndlessLine",
     kBoth,
     Target::Relay,
     {{S::Ehlo, Flood("250 " + std::string(60, 'x'))}},
     Quit::Sent,
     60s,
     kHangGuard},

    // Malformed replies. Four digits: the library read "2999" as 299, a success.
    {"ReplyCodeOfFourDigits", kSendOnly, Target::Relay, {{S::EndOfData, Reply("2999 ok\r\n")}}, Quit::Sent},
    // A refusal whose last line says 250: the library took the last line's code.
    {"ReplyLinesWithDifferentCodes",
     kSendOnly,
     Target::Relay,
     {{S::EndOfData, Reply("550-5.7.1 Rejected\r\n250 ok\r\n")}},
     Quit::Sent},
    {"ReplyCodeWithoutSeparator",
     kBoth,
     Target::Relay,
     {{S::Greeting, Reply("220relay.test ESMTP\r\n")}},
     Quit::NotSent},
    // The relay answers the credentials before it has them (its real answer would be 535): the
    // early "235" must not pass for the answer to the password.
    {"RepliesBeforeTheCommands",
     kBoth,
     Target::Relay,
     {{S::AuthLogin, Reply("334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n235 2.7.0 OK\r\n")},
      {S::SecondCredential, Reply("535 5.7.8 Bad credentials\r\n")}},
     Quit::Sent},

    // No LOGIN among the mechanisms.
    {"NoAuthLine", kBoth, Target::Relay, {{S::Ehlo, Reply("250-relay.test\r\n250 8BITMIME\r\n")}}, Quit::Sent},
    {"OnlyOtherMechanisms",
     kBoth,
     Target::Relay,
     {{S::Ehlo, Reply("250-relay.test\r\n250 AUTH PLAIN CRAM-MD5\r\n")}},
     Quit::Sent},
    // "LOGIN" is in the reply, but not as a mechanism of the AUTH line: the library took any
    // occurrence as an offer.
    {"LoginOnlyAsSubstring",
     kBoth,
     Target::Relay,
     {{S::Ehlo, Reply("250-login.relay.test\r\n250-X-LOGIN-HINT\r\n250 AUTH PLAIN XLOGIN\r\n")}},
     Quit::Sent},

    // The AUTH LOGIN command.
    {"AuthLoginTransient",
     kBoth,
     Target::Relay,
     {{S::AuthLogin, Reply("454 4.7.0 Temporary failure\r\n")}},
     Quit::Sent},
    {"AuthLoginPermanent", kBoth, Target::Relay, {{S::AuthLogin, Reply("504 5.5.4 Unrecognized\r\n")}}, Quit::Sent},
    {"AuthLoginSilent", kBoth, Target::Relay, {{S::AuthLogin, Silence()}}, Quit::Sent},
    {"AuthLoginDropped", kBoth, Target::Relay, {{S::AuthLogin, Drop()}}, Quit::NotSent},
    // Success without a single challenge answered: no credential was checked.
    {"AuthLoginAcceptedUnasked", kBoth, Target::Relay, {{S::AuthLogin, Reply("235 2.7.0 OK\r\n")}}, Quit::Sent},

    // The answer to the first challenge.
    {"FirstCredentialTransient",
     kBoth,
     Target::Relay,
     {{S::FirstCredential, Reply("454 4.7.0 Temporary failure\r\n")}},
     Quit::Sent},
    {"FirstCredentialPermanent",
     kBoth,
     Target::Relay,
     {{S::FirstCredential, Reply("535 5.7.8 Bad user\r\n")}},
     Quit::Sent},
    {"FirstCredentialSilent", kBoth, Target::Relay, {{S::FirstCredential, Silence()}}, Quit::Sent},
    {"FirstCredentialDropped", kBoth, Target::Relay, {{S::FirstCredential, Drop()}}, Quit::NotSent},

    // The answer to the second challenge.
    {"SecondCredentialTransient",
     kBoth,
     Target::Relay,
     {{S::SecondCredential, Reply("454 4.7.0 Temporary failure\r\n")}},
     Quit::Sent},
    {"SecondCredentialPermanent",
     kBoth,
     Target::Relay,
     {{S::SecondCredential, Reply("535 5.7.8 Bad credentials\r\n")}},
     Quit::Sent},
    {"SecondCredentialSilent", kBoth, Target::Relay, {{S::SecondCredential, Silence()}}, Quit::Sent},
    {"SecondCredentialDropped", kBoth, Target::Relay, {{S::SecondCredential, Drop()}}, Quit::NotSent},
    // A 2xx that is not 235 does not say the login succeeded.
    {"SecondCredentialNot235", kBoth, Target::Relay, {{S::SecondCredential, Reply("250 2.0.0 OK\r\n")}}, Quit::Sent},

    // MAIL FROM, RCPT TO, DATA, the message: the send's own steps.
    {"MailFromTransient", kSendOnly, Target::Relay, {{S::MailFrom, Reply("451 4.3.0 Try later\r\n")}}, Quit::Sent},
    {"MailFromPermanent",
     kSendOnly,
     Target::Relay,
     {{S::MailFrom, Reply("550 5.7.1 Sender rejected\r\n")}},
     Quit::Sent},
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
    {"MessagePermanent",
     kSendOnly,
     Target::Relay,
     {{S::EndOfData, Reply("554 5.7.1 Rejected as spam\r\n")}},
     Quit::Sent},
    {"MessageSilent", kSendOnly, Target::Relay, {{S::EndOfData, Silence()}}, Quit::Sent},
    {"MessageDropped", kSendOnly, Target::Relay, {{S::EndOfData, Drop()}}, Quit::NotSent},
    {"MessageDripped", kSendOnly, Target::Relay, {{S::EndOfData, Drip(LongReply("250"))}}, Quit::Sent},
    // A reply more than DATA asked for: nothing of the message may go after it. The relay is in
    // its data phase then, where the client's QUIT is only more data.
    {"ExtraReplyAfterData",
     kSendOnly,
     Target::Relay,
     {{S::Data, Reply("354 Go ahead\r\n250 2.0.0 Extra\r\n")}},
     Quit::Unobservable},
    // A refused recipient, and DATA accepted all the same: an empty message ends the data phase,
    // then QUIT.
    {"RcptRefusedDataAccepted",
     kSendOnly,
     Target::Relay,
     {{S::RcptTo, Reply("550 5.1.1 No such user\r\n")}, {S::Data, Reply("354 Go ahead\r\n")}},
     Quit::Sent},
    // After a refused sender the rest of the group may go unanswered: that costs a second at
    // most, whatever is left of the bound.
    {"MailFromRefusedRestUnanswered",
     kSendOnly,
     Target::Relay,
     {{S::MailFrom, Reply("550 5.7.1 Sender rejected\r\n")}, {S::RcptTo, Silence()}},
     Quit::Sent,
     60s,
     2500ms},

    // Once the login (the probe) or the message (a send) is accepted, QUIT changes nothing: it
    // may go unanswered, dropped or reset, and its reply is awaited for about a second only,
    // however much of the bound is left.
    {"QuitSilentAfterAcceptance", kBoth, Target::Relay, {{S::Quit, Silence()}}, Quit::Sent, 60s, 2500ms, 0},
    {"QuitDroppedAfterAcceptance", kBoth, Target::Relay, {{S::Quit, Drop()}}, Quit::Sent, 60s, kHangGuard, 0},
    {"QuitResetAfterAcceptance", kBoth, Target::Relay, {{S::Quit, Reset()}}, Quit::Sent, 60s, kHangGuard, 0},
    // After a refusal too, a silent QUIT holds the caller for about a second only.
    {"QuitSilentAfterRefusal",
     kSendOnly,
     Target::Relay,
     {{S::EndOfData, Reply("554 5.7.1 Rejected as spam\r\n")}, {S::Quit, Silence()}},
     Quit::Sent,
     60s,
     2500ms},

    // The relay aborts the connection after the greeting; what the client sends after an RST
    // cannot be seen.
    {"ResetAfterGreeting", kBoth, Target::Relay, {{S::Ehlo, Reset()}}, Quit::Unobservable},
};

// The step of the session that a scripted reaction answers.
SessionStep StepOf(RelayStep step)
{
    switch (step) {
    case S::Greeting: return SessionStep::Greeting;
    case S::Ehlo:
    case S::Helo: return SessionStep::Ehlo;
    case S::StartTls: return SessionStep::StartTls;
    case S::AuthLogin:
    case S::FirstCredential:
    case S::SecondCredential: return SessionStep::Login;
    case S::Quit: return SessionStep::Quit;
    default: return SessionStep::Message;
    }
}

// The step that a row's session fails at, as the report names it: that of the relay's first
// scripted reaction, except where the relay answers EHLO without offering LOGIN, which fails the
// login.
SessionStep ExpectedFailedStep(const SessionRow& row)
{
    switch (row.target) {
    case Target::RefusingPort: return SessionStep::Connect;
    case Target::UnresolvableHost:
    case Target::SilentResolver: return SessionStep::LookUp;
    default: break;
    }
    const std::string name = row.name;
    if (name == "EhloRefusedHeloAccepted" || name == "NoAuthLine" || name == "OnlyOtherMechanisms" ||
        name == "LoginOnlyAsSubstring")
        return SessionStep::Login;
    return row.reactions.empty() ? SessionStep::Greeting : StepOf(row.reactions.front().first);
}

// The code of the refusal that fails the row's session, when its last scripted reaction is one:
// a whole, well-formed 4xx or 5xx reply at the failing step. 0 otherwise (silence, a cut or
// malformed reply, a reply that is wrong only where it comes; replies ahead of their commands,
// which fail the session before the refusal is read).
int ExpectedRefusalCode(const SessionRow& row)
{
    if (row.reactions.empty() || std::string(row.name) == "RepliesBeforeTheCommands")
        return 0;
    const auto& [step, reaction] = row.reactions.back();
    const std::string& bytes = reaction.bytes;
    if (reaction.kind != RelayReaction::Kind::Reply || StepOf(step) != ExpectedFailedStep(row) || bytes.size() < 4 ||
        (bytes[0] != '4' && bytes[0] != '5'))
        return 0;
    // Every line with the same code and a separator.
    for (std::size_t line = 0; line < bytes.size(); line = bytes.find('\n', line) + 1) {
        if (bytes.compare(line, 3, bytes, 0, 3) != 0 || (bytes[line + 3] != ' ' && bytes[line + 3] != '-'))
            return 0;
        if (bytes.find('\n', line) == std::string::npos)
            break;
    }
    return std::atoi(bytes.substr(0, 3).c_str());
}

// Everything of a report that is shown to people, as one text.
std::string ShownText(const std::vector<SessionEvent>& events, const SessionOutcome& outcome)
{
    std::string text;
    for (const SessionEvent& event : events) {
        text += event.text + "\n";
        for (const std::string& detail : event.details)
            text += detail + "\n";
        for (const std::string& line : event.reply.lines)
            text += line + "\n";
    }
    text += outcome.reason + "\n";
    for (const std::string& line : outcome.reply.lines)
        text += line + "\n";
    return text;
}

// What a normal session adds to the peak memory of this process is well below this; a reply
// read without limits adds that much within milliseconds.
constexpr long kPeakMemorySlackKiB = 4L * 1024;

class SessionList : public ::testing::TestWithParam<SessionRow> {};

TEST_P(SessionList, EndsAsExpectedWithinItsBound)
{
    const SessionRow& row = GetParam();
    const PasswordInEnvironment password(kPassword.c_str());
    const bool viaIpv6 = row.target == Target::Ipv6RefusedThenRelay || row.target == Target::Ipv6BlackHoleThenRelay;
    if (viaIpv6 && !HasIpv6Loopback())
        GTEST_SKIP() << "this computer has no IPv6 loopback address (::1)";
    for (Road road : row.roads) {
        RelayScript script = ScriptWith(row.reactions);
        script.offersPipelining = row.pipelining;
        ScriptedRelay relay(script);
        RelaySettings settings = RelayAt("127.0.0.1", relay.Port(), row.bound);
        // Bound but not listening: connects to it are refused, and no one else can take it.
        Poco::Net::StreamSocket refusing;
        SilentResolver silentResolver;
        std::unique_ptr<BlackHole> blackHole;
        if (row.target == Target::RefusingPort) {
            refusing.impl()->bind(Poco::Net::SocketAddress("127.0.0.1", 0));
            settings.port = refusing.address().port();
        } else if (row.target == Target::UnresolvableHost) {
            settings.host = "relay.invalid";
        } else if (row.target == Target::SilentResolver) {
            settings.host = "relay.test";
            settings.lookUp = silentResolver.LookUp();
        } else if (viaIpv6) {
            // The relay listens on 127.0.0.1 only, so [::1] at its port refuses, unless the black
            // hole takes that port there.
            if (row.target == Target::Ipv6BlackHoleThenRelay) {
                blackHole = BlackHoleOnIpv6Loopback(relay.Port());
                ASSERT_TRUE(blackHole) << "cannot listen on [::1]:" << relay.Port();
            }
            settings.host = "relay.test";
            settings.lookUp = [](const std::string&) { return std::vector<std::string>{"::1", "127.0.0.1"}; };
        }

        const long peakBefore = PeakResidentKiB();
        const Clock::time_point start = Clock::now();
        SessionReport report;
        std::vector<SessionEvent> events;
        report.observe = [&events](const SessionEvent& event) { events.push_back(event); };
        const int result = RunOnce(road, settings, report);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const long peakGrowth = PeakResidentKiB() - peakBefore;
        const RelayTranscript transcript = relay.Finish();

        // What the command-line check prints: the step that failed and the relay's refusal, and
        // never the password or its Base64.
        const SessionOutcome& outcome = report.outcome;
        const std::string shown = ShownText(events, outcome);
        EXPECT_EQ(outcome.succeeded, row.result == 0) << row.name << " (" << Name(road) << "): " << outcome.reason;
        if (row.result != 0) {
            EXPECT_EQ(SessionStepName(outcome.step), std::string(SessionStepName(ExpectedFailedStep(row))))
                << row.name << " (" << Name(road) << "): " << outcome.reason;
            EXPECT_FALSE(outcome.reason.empty()) << row.name << " (" << Name(road) << ")";
            const int code = ExpectedRefusalCode(row);
            if (code != 0) {
                EXPECT_TRUE(outcome.hasReply && outcome.reply.code == code)
                    << row.name << " (" << Name(road) << "): the relay's " << code << " is not in the outcome ("
                    << outcome.reason << ")";
            }
            EXPECT_NE(outcome.failure, SessionFailure::None) << row.name << " (" << Name(road) << ")";
        }
        EXPECT_EQ(shown.find(kPassword), std::string::npos) << row.name << " (" << Name(road) << ")";
        EXPECT_EQ(shown.find(Base64Of(kPassword)), std::string::npos) << row.name << " (" << Name(road) << ")";

        EXPECT_EQ(result, row.result) << row.name << " (" << Name(road) << "): expected " << row.result << ", got "
                                      << result << "\nrelay saw: " << transcript.Dump();
        if (!PeakMemoryUnmeasurable()) {
            EXPECT_LT(peakGrowth, kPeakMemorySlackKiB)
                << row.name << " (" << Name(road) << "): peak memory grew by " << peakGrowth << " KiB";
        }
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
    if (const char* why = PeakMemoryUnmeasurable())
        GTEST_SKIP() << "every check passed but the peak memory's, which is not made here: " << why;
}

INSTANTIATE_TEST_SUITE_P(Relay, SessionList, ::testing::ValuesIn(kSessionRows),
                         [](const ::testing::TestParamInfo<SessionRow>& row) { return row.param.name; });

// The send's rows again against a relay that offers no PIPELINING, where each command of the
// envelope waits for its reply.
std::vector<SessionRow> WithoutPipelining()
{
    std::vector<SessionRow> rows;
    for (const SessionRow& row : kSessionRows) {
        if (row.roads != kSendOnly)
            continue;
        SessionRow copy = row;
        copy.pipelining = false;
        rows.push_back(copy);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(RelayWithoutPipelining, SessionList, ::testing::ValuesIn(WithoutPipelining()),
                         [](const ::testing::TestParamInfo<SessionRow>& row) { return row.param.name; });

// --- LOGIN as relays really ask for it ---------------------------------------------------------

TEST(LoginExchange, AnswersEveryChallengeFormInTheRelaysOrder)
{
    const std::string initialResponse = "AUTH LOGIN " + Base64Of(kUser);
    const struct {
        const char* what;
        std::vector<std::pair<RelayStep, RelayReaction>> reactions;
        bool refusesInitialResponse = false;
        bool passwordFirst = false;
        bool ignoresInitialResponse = false;
        // The AUTH commands the client sends, in order.
        std::vector<std::string> authCommands;
    } cases[] = {
        // The user name as the initial response, then "Password:".
        {"initial response", {}, false, false, false, {initialResponse}},
        // aiosmtpd's stock prompt "Password\0" after the initial response.
        {"Password\\0 prompt",
         {{S::FirstCredential, Reply("334 UGFzc3dvcmQA\r\n")}},
         false,
         false,
         false,
         {initialResponse}},
        // A challenge without any text.
        {"bare 334 after the initial response",
         {{S::AuthLogin, Reply("334\r\n")}},
         false,
         false,
         false,
         {initialResponse}},
        // A relay that takes no initial response: the challenge form in the same session, with
        // the common prompts, aiosmtpd's ("User Name\0", "Password\0"), bare ones, and the
        // password asked for first.
        {"initial response refused", {}, true, false, false, {initialResponse, "AUTH LOGIN"}},
        {"initial response refused, User Name prompt",
         {{S::AuthLogin, Reply("334 VXNlciBOYW1lAA==\r\n")}, {S::FirstCredential, Reply("334 UGFzc3dvcmQA\r\n")}},
         true,
         false,
         false,
         {initialResponse, "AUTH LOGIN"}},
        {"initial response refused, bare 334",
         {{S::AuthLogin, Reply("334\r\n")}, {S::FirstCredential, Reply("334 \r\n")}},
         true,
         false,
         false,
         {initialResponse, "AUTH LOGIN"}},
        {"initial response refused, password first", {}, true, true, false, {initialResponse, "AUTH LOGIN"}},
        // A relay that passes over the initial response and asks for the user name: it gets it.
        {"initial response passed over", {}, false, false, true, {initialResponse}},
        // Extension keywords and mechanism names are case-insensitive.
        {"lower-case AUTH line",
         {{S::Ehlo, Reply("250-relay.test\r\n250 auth plain login\r\n")}},
         false,
         false,
         false,
         {initialResponse}},
        // The older "AUTH=" form.
        {"AUTH= line",
         {{S::Ehlo, Reply("250-relay.test\r\n250 AUTH=LOGIN PLAIN\r\n")}},
         false,
         false,
         false,
         {initialResponse}},
    };
    const PasswordInEnvironment password(kPassword.c_str());
    for (const auto& c : cases) {
        for (Road road : kBoth) {
            // The relay answers 235 only to the right user name and password in the right order.
            RelayScript script = ScriptWith(c.reactions);
            script.refusesInitialResponse = c.refusesInitialResponse;
            script.passwordFirst = c.passwordFirst;
            script.ignoresInitialResponse = c.ignoresInitialResponse;
            ScriptedRelay relay(script);
            const int result = RunOnce(road, RelayAt("127.0.0.1", relay.Port(), kBound));
            const RelayTranscript transcript = relay.Finish();
            EXPECT_EQ(result, 0) << c.what << " (" << Name(road) << "): expected 0, got " << result
                                 << "\nrelay saw: " << transcript.Dump();
            EXPECT_TRUE(transcript.ReceivedQuit())
                << c.what << " (" << Name(road) << ")\nrelay saw: " << transcript.Dump();
            std::vector<std::string> authCommands;
            for (const std::string& line : transcript.commands)
                if (line.rfind("AUTH ", 0) == 0)
                    authCommands.push_back(line);
            EXPECT_EQ(authCommands, c.authCommands)
                << c.what << " (" << Name(road) << ")\nrelay saw: " << transcript.Dump();
        }
    }
}

// --- The envelope, pipelined where the relay offers it -----------------------------------------

TEST(Envelope, GoesAsOneGroupWhereTheRelayOffersPipelining)
{
    // Offered: the relay answers MAIL FROM and RCPT TO only once it has heard DATA, so only a
    // client that pipelines gets through. Not offered: the relay refuses any command that comes
    // before the reply to the last one, so only a client that waits gets through.
    const PasswordInEnvironment password(kPassword.c_str());
    for (bool offered : {true, false}) {
        RelayScript script = ScriptWith({});
        script.offersPipelining = offered;
        script.answersEnvelopeAtData = offered;
        script.refusesEarlyCommands = !offered;
        ScriptedRelay relay(script);
        const int result = RunOnce(Road::Send, RelayAt("127.0.0.1", relay.Port(), kBound));
        const RelayTranscript transcript = relay.Finish();
        EXPECT_EQ(result, 0) << (offered ? "offered" : "not offered") << "\nrelay saw: " << transcript.Dump();
    }
}

TEST(Envelope, RefusedSenderOrRecipientSendsNoByteOfTheMessage)
{
    const struct {
        const char* what;
        std::vector<std::pair<RelayStep, RelayReaction>> reactions;
    } cases[] = {
        {"sender refused", {{S::MailFrom, Reply("550 5.7.1 Sender rejected\r\n")}}},
        {"recipient refused", {{S::RcptTo, Reply("550 5.1.1 No such user\r\n")}}},
        // DATA accepted in spite of the refusal: only the empty message's dot goes.
        {"recipient refused, DATA accepted",
         {{S::RcptTo, Reply("550 5.1.1 No such user\r\n")}, {S::Data, Reply("354 Go ahead\r\n")}}},
        {"DATA refused", {{S::Data, Reply("554 5.5.1 No valid recipients\r\n")}}},
    };
    const PasswordInEnvironment password(kPassword.c_str());
    for (const auto& c : cases) {
        for (bool pipelining : {true, false}) {
            RelayScript script = ScriptWith(c.reactions);
            script.offersPipelining = pipelining;
            ScriptedRelay relay(script);
            const int result = RunOnce(Road::Send, RelayAt("127.0.0.1", relay.Port(), kBound));
            const RelayTranscript transcript = relay.Finish();
            const std::string where = std::string(c.what) + (pipelining ? " (pipelined)" : " (one by one)");
            EXPECT_EQ(result, -1) << where << "\nrelay saw: " << transcript.Dump();
            EXPECT_TRUE(transcript.data.empty() || transcript.data == ".\r\n")
                << where << ": the relay got " << transcript.data.size() << " bytes of data";
            EXPECT_TRUE(transcript.ReceivedQuit()) << where << "\nrelay saw: " << transcript.Dump();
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
    const int result =
        SendRequestMail(RelayAt("127.0.0.1", relay.Port(), kBound), text, u"Reseller", "buyer@example.com");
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
    EXPECT_EQ(data.substr(bodyStart + 4), "first\r\n..\r\nafter the dot\r\n...two dots\r\nlone CR\r\n..last\r\n.\r\n");
}

// The header field `name` of the mail `data` (unfolded value), or "(missing)".
std::string HeaderOf(const std::string& data, const std::string& name)
{
    const std::string headers = "\r\n" + data.substr(0, data.find("\r\n\r\n"));
    const std::size_t at = headers.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "(missing)";
    const std::size_t start = at + name.size() + 4;
    return headers.substr(start, headers.find("\r\n", start) - start);
}

std::string DecodeBase64(const std::string& text)
{
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in);
    std::string out;
    Poco::StreamCopier::copyToString(decoder, out);
    return out;
}

TEST(MessageOnTheWire, LinesTooLongForSmtpSendTheBodyAsBase64)
{
    const struct {
        const char* what;
        std::u16string text;
        std::string replyAddress;
        const char* encoding;  // the Content-Transfer-Encoding expected
    } cases[] = {
        {"a line of 998 octets is the longest that stays 8bit", std::u16string(998, u'a') + u"\nend\n",
         "buyer@example.com", "8bit"},
        {"a line of 999 octets", u"start\n" + std::u16string(999, u'a') + u"\n", "buyer@example.com", "base64"},
        // Dot-stuffing makes the wire line one octet longer than the text's.
        {"998 octets that start with a dot", u"." + std::u16string(997, u'a') + u"\n", "buyer@example.com", "base64"},
        // About 340 Chinese characters in one field: 1020 octets in UTF-8.
        {"Chinese text beyond 998 octets", std::u16string(340, u'\u7533'), "buyer@example.com", "base64"},
        // The longest reply address there is still goes out, in the subject and in Reply-to.
        {"254-octet reply address", u"short\n", std::string(242, 'b') + "@example.com", "8bit"},
    };
    const PasswordInEnvironment password(kPassword.c_str());
    for (const auto& c : cases) {
        ScriptedRelay relay(ScriptWith({}));
        const int result =
            SendRequestMail(RelayAt("127.0.0.1", relay.Port(), kBound), c.text, u"Reseller", c.replyAddress);
        const RelayTranscript transcript = relay.Finish();
        ASSERT_EQ(result, 0) << c.what << "\nrelay saw: " << transcript.Dump();

        const std::string& data = transcript.data;
        std::size_t longest = 0;
        for (std::size_t start = 0; start < data.size();) {
            const std::size_t end = data.find("\r\n", start);
            const std::size_t length = (end == std::string::npos ? data.size() : end) - start;
            longest = length > longest ? length : longest;
            start = end == std::string::npos ? data.size() : end + 2;
        }
        EXPECT_LE(longest, 998u) << c.what << ": a line of " << longest << " octets went out";
        EXPECT_EQ(HeaderOf(data, "Content-Transfer-Encoding"), c.encoding) << c.what;
        EXPECT_EQ(HeaderOf(data, "Reply-to"), c.replyAddress) << c.what;
        EXPECT_EQ(HeaderOf(data, "MIME-Version"), "1.0") << c.what;
        if (std::string(c.encoding) == "base64") {
            const std::size_t bodyStart = data.find("\r\n\r\n") + 4;
            const std::string wire = data.substr(bodyStart, data.size() - bodyStart - 3);  // without ".\r\n"
            std::string expected;
            for (char16_t unit : c.text) {
                if (unit == u'\n')
                    expected += "\r\n";
                else if (unit < 0x80)
                    expected += static_cast<char>(unit);
                else
                    expected += "\xe7\x94\xb3";  // the only non-ASCII character of the rows
            }
            const std::string decoded = DecodeBase64(wire);
            EXPECT_TRUE(decoded == expected)
                << c.what << ": " << decoded.size() << " octets decoded, " << expected.size() << " expected";
        }
    }
}

TEST(MessageOnTheWire, DeclaresEightBitBodyOnlyToARelayThatOffersIt)
{
    const struct {
        const char* what;
        std::vector<std::pair<RelayStep, RelayReaction>> reactions;
        std::string mailFrom;
    } cases[] = {
        {"8BITMIME offered", {}, "MAIL FROM:<" + kUser + "> BODY=8BITMIME"},
        {"8BITMIME in lower case",
         {{S::Ehlo, Reply("250-relay.test\r\n250-8bitmime\r\n250 AUTH LOGIN\r\n")}},
         "MAIL FROM:<" + kUser + "> BODY=8BITMIME"},
        {"not offered", {{S::Ehlo, Reply("250-relay.test\r\n250 AUTH LOGIN\r\n")}}, "MAIL FROM:<" + kUser + ">"},
    };
    const PasswordInEnvironment password(kPassword.c_str());
    for (const auto& c : cases) {
        ScriptedRelay relay(ScriptWith(c.reactions));
        const int result = RunOnce(Road::Send, RelayAt("127.0.0.1", relay.Port(), kBound));
        const RelayTranscript transcript = relay.Finish();
        ASSERT_EQ(result, 0) << c.what << "\nrelay saw: " << transcript.Dump();
        std::string mailFrom = "(none)";
        for (const std::string& line : transcript.commands)
            if (line.rfind("MAIL FROM:", 0) == 0)
                mailFrom = line;
        EXPECT_EQ(mailFrom, c.mailFrom) << c.what;
    }
}

// --- Refused before any network activity -------------------------------------------------------

TEST(RefusedBeforeConnecting, ReplyAddressWithControlBytesOrTooLongOrNoPassword)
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
        {"ESC", kSendOnly,
         "buyer@\x1b"
         "example.com",
         kPassword.c_str()},
        {"DEL", kSendOnly,
         "buyer@\x7f"
         "example.com",
         kPassword.c_str()},
        // One octet more than any mail path can carry.
        {"255 octets", kSendOnly, std::string(243, 'b') + "@example.com", kPassword.c_str()},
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
