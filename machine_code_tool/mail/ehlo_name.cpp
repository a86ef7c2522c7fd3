/*
 * Picks the name a client gives in EHLO: a fully qualified domain name when it passes the syntax
 * rules, otherwise an address literal of the local end. IsUsableEhloDomain walks the name label by
 * label, and ChooseEhloName joins it with AddressLiteral. HostNameQuestion either calls an
 * injected reader or shares one process-wide query to the system. The first constructor to need it
 * starts a detached thread that stores the answer under a mutex and signals a condition variable.
 * AnswerBy waits on it until the caller's deadline or one second after the query began, whichever
 * comes first.
 */
#include "mail/ehlo_name.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host_name.h"

namespace {

constexpr std::size_t kMaxDomainLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

// How long any session waits for the system's answer, counted from when it was first asked.
constexpr std::chrono::seconds kHostNameWait{1};

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string ToLowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsLocalHostName(const std::string& name)
{
    const std::string lower = ToLowerAscii(name);
    // Compared in lower case, so "LOCALHOST" or "Host.LocalDomain" are refused too; EndsWith needs
    // a nonempty prefix, so a bare ".localdomain" passes here and its empty first label refuses it
    // below.
    return lower == "localhost" || lower.rfind("localhost.", 0) == 0 || EndsWith(lower, ".localhost") ||
           EndsWith(lower, ".localdomain");
}

// The one question to the system per process, shared by every session that asks.
struct SystemAnswer {
    std::mutex mutex;
    std::condition_variable done;
    bool asked = false;
    bool answered = false;
    SessionClock::time_point askedAt;
    std::string name;
};

SystemAnswer& TheSystemAnswer()
{
    // Never destroyed: the thread that asks may still be waiting on the resolver at exit.
    static SystemAnswer* answer = new SystemAnswer;
    return *answer;
}

}  // namespace

bool IsUsableEhloDomain(const std::string& name)
{
    if (name.empty() || name.size() > kMaxDomainLength || IsLocalHostName(name))
        return false;
    std::size_t labels = 0;
    std::size_t start = 0;
    bool lastAllDigits = false;
    // Using <= lets a trailing dot yield one last empty label that the length check refuses, so
    // "mail.example." fails; after a final label, start becomes size + 1 and the loop ends, e.g.
    // "a.b" stops with start 4.
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string::npos)
            end = name.size();
        const std::size_t length = end - start;
        // Length is tested first, so name[end - 1] is only read for a nonempty label.
        if (length == 0 || length > kMaxLabelLength || name[start] == '-' || name[end - 1] == '-')
            return false;
        lastAllDigits = true;
        for (std::size_t i = start; i < end; ++i) {
            if (!IsLetterOrDigit(name[i]) && name[i] != '-')
                return false;
            // Only the last label's value survives the loop, so "host.123" is refused while
            // "123.example" passes.
            lastAllDigits = lastAllDigits && IsDigit(name[i]);
        }
        ++labels;
        start = end + 1;
    }
    // A single label such as "vm" is refused even when its characters are valid.
    return labels >= 2 && !lastAllDigits;
}

std::string AddressLiteral(const Poco::Net::IPAddress& address)
{
    if (address.family() == Poco::Net::IPAddress::IPv4)
        return "[" + address.toString() + "]";
    std::string text = address.toString();
    // A scoped address such as "fe80::1%eth0" gives "[IPv6:fe80::1]".
    const std::string::size_type zone = text.find('%');
    if (zone != std::string::npos)
        text.erase(zone);
    return "[IPv6:" + text + "]";
}

std::string ChooseEhloName(const std::string& fullyQualifiedName, const Poco::Net::IPAddress& localAddress)
{
    return IsUsableEhloDomain(fullyQualifiedName) ? fullyQualifiedName : AddressLiteral(localAddress);
}

HostNameQuestion::HostNameQuestion(const RelayHostName& read) : m_read(read)
{
    // An injected reader bypasses the shared system query entirely; AnswerBy calls it directly.
    if (m_read)
        return;
    SystemAnswer& answer = TheSystemAnswer();
    const std::lock_guard<std::mutex> lock(answer.mutex);
    // Only the first constructor in the process starts the query; later ones, before or after it
    // answers, share it.
    if (answer.asked)
        return;
    answer.asked = true;
    answer.askedAt = SessionClock::now();
    // The lambda holds a reference to the SystemAnswer that is never destroyed, so the detached
    // thread may outlive every session.
    std::thread([&answer] {
        std::string name;
        // A resolver failure leaves the name empty, which still counts as an answer, so waiters
        // stop and ChooseEhloName falls back to the address.
        try {
            name = ReadFullyQualifiedHostName();
        } catch (...) {
        }
        const std::lock_guard<std::mutex> answerLock(answer.mutex);
        answer.name = std::move(name);
        answer.answered = true;
        answer.done.notify_all();
    }).detach();
}

std::string HostNameQuestion::AnswerBy(SessionClock::time_point deadline)
{
    if (m_read)
        return m_read();
    SystemAnswer& answer = TheSystemAnswer();
    std::unique_lock<std::mutex> lock(answer.mutex);
    // The one-second limit runs from askedAt, not from this call: a session starting 800 ms after
    // the question waits at most 200 ms more.
    const SessionClock::time_point latest = answer.askedAt + kHostNameWait;
    // The predicate covers spurious wake-ups and returns at once when the answer has already come.
    answer.done.wait_until(lock, deadline < latest ? deadline : latest, [&answer] { return answer.answered; });
    // A session that timed out gets an empty name even though the thread may store the answer
    // later for sessions that ask after it.
    return answer.answered ? answer.name : std::string();
}
