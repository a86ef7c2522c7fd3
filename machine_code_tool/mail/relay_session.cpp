#include "mail/relay_session.h"

#include <cctype>
#include <sstream>

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>

namespace {

const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::size_t Base64Length(std::size_t size)
{
    return (size + 2) / 3 * 4;
}

// Writes the base64 of `bytes` through `put`, with no line breaks (a SASL line is one line).
template <typename Put>
void EncodeBase64(const char* bytes, std::size_t size, Put put)
{
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t n = size - i < 3 ? size - i : 3;
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1)
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2)
            value |= static_cast<unsigned char>(bytes[i + 2]);
        const char quad[4] = {
            kBase64Alphabet[(value >> 18) & 0x3F],
            kBase64Alphabet[(value >> 12) & 0x3F],
            n > 1 ? kBase64Alphabet[(value >> 6) & 0x3F] : '=',
            n > 2 ? kBase64Alphabet[value & 0x3F] : '=',
        };
        put(quad, 4);
    }
}

std::string ToBase64(const std::string& text)
{
    std::string out;
    EncodeBase64(text.data(), text.size(),
                 [&out](const char* quad, std::size_t size) { out.append(quad, size); });
    return out;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

// The text of a 334 challenge decoded; empty when it carries none or no valid base64.
std::string DecodeChallenge(const std::string& response)
{
    if (response.size() <= 4)
        return {};
    try {
        std::istringstream encoded(response.substr(4));
        Poco::Base64Decoder decoder(encoded);
        std::string text;
        Poco::StreamCopier::copyToString(decoder, text);
        return text;
    } catch (const Poco::Exception&) {
        return {};
    }
}

constexpr int kChallenge = 334;
constexpr int kAuthenticated = 235;

}  // namespace

bool OffersLoginMechanism(const std::string& ehloReply)
{
    std::istringstream lines(ehloReply);
    std::string line;
    while (std::getline(lines, line)) {
        // "250-AUTH ..." or "250 AUTH ...": the keyword starts after the code and its separator.
        if (line.size() < 4)
            continue;
        const std::string text = line.substr(4);
        if (!StartsWithIgnoringCase(text, "AUTH") || text.size() == 4 ||
            (text[4] != ' ' && text[4] != '='))
            continue;
        std::istringstream mechanisms(text.substr(5));
        std::string mechanism;
        while (mechanisms >> mechanism)
            if (EqualsIgnoringCase(mechanism, "LOGIN"))
                return true;
    }
    return false;
}

RelaySession::RelaySession(const Poco::Net::StreamSocket& socket)
    : Poco::Net::SMTPClientSession(socket)
{
}

std::string RelaySession::Greet(const std::string& hostname)
{
    std::string response;
    login(hostname, response);
    return response;
}

void RelaySession::LogInWithLogin(const std::string& userName, const SecretBuffer& password)
{
    std::string response;
    int status = sendCommand("AUTH LOGIN", response);
    if (status != kChallenge)
        throw Poco::Net::SMTPException("LOGIN refused", response, status);
    const bool passwordFirst = StartsWithIgnoringCase(DecodeChallenge(response), "password");

    const std::string userLine = ToBase64(userName);
    SecretBuffer passwordLine(Base64Length(password.Size()) + 2);
    EncodeBase64(password.Data(), password.Size(),
                 [&passwordLine](const char* quad, std::size_t size) {
                     passwordLine.Append(quad, size);
                 });
    passwordLine.Append("\r\n", 2);

    status = passwordFirst ? SendSecretLine(passwordLine, response)
                           : sendCommand(userLine, response);
    if (status != kChallenge)
        throw Poco::Net::SMTPException("LOGIN: first credential refused", response, status);
    status = passwordFirst ? sendCommand(userLine, response)
                           : SendSecretLine(passwordLine, response);
    if (status != kAuthenticated)
        throw Poco::Net::SMTPException("LOGIN: credentials refused", response, status);
}

int RelaySession::SendSecretLine(const SecretBuffer& line, std::string& response)
{
    // Straight from the wiped buffer to the socket: sendCommand would first copy the line into a
    // string of the library's that nobody overwrites.
    socket().sendBytes(line.Data(), static_cast<int>(line.Size()));
    return socket().receiveStatusMessage(response);
}
