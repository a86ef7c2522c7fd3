// What a mail session needs to know about the relay: where it is, who speaks to whom, and how long
// a session may take. The product takes these from the build settings; the tests aim them at a
// relay of their own on the loopback, with short bounds.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Looks `host` up and returns its IP addresses as text ("2001:db8::25", "192.0.2.25"), in the
// order to try them; blocks for as long as the lookup takes. Throws (anything) when the name is
// not found.
using RelayLookUp = std::function<std::vector<std::string>(const std::string& host)>;

// Returns this computer's fully qualified domain name (or whatever name it has); may block.
using RelayHostName = std::function<std::string()>;

// How a session protects its dialogue with the relay, and above all the password.
enum class RelayTls {
    // The plain session: no TLS, even when the relay offers it.
    Off,
    // STARTTLS whenever the relay offers it, then EHLO again and the login inside TLS. Any
    // certificate is taken (an unverified encrypted channel is no worse than the plain one); a
    // relay that offers no STARTTLS, or refuses the command, gets the plain session. A handshake
    // that fails fails the session: nothing goes in the clear after it.
    Opportunistic,
    // STARTTLS and a verified certificate, or the session fails before any credential is sent.
    Required,
    // TLS from the first byte (the submission port 465), verified as under Required.
    Implicit,
};

// The setting's text ("off", "opportunistic", "required", "implicit") as a mode. Any other text
// counts as Required: a setting that cannot be read never lets the password go in the clear.
RelayTls ParseRelayTls(const std::string& text);

struct RelaySettings {
    std::string host;
    unsigned short port = 25;
    std::string licensingMailbox;  // the sender of every request mail, and the login name
    std::string requestMailbox;    // the one recipient of every request mail
    // Upper bounds of one whole session, from the start of the name lookup to the end of QUIT.
    // Every wait inside a session (the lookup, each connect, each reply) gets only what is left
    // of its bound.
    std::chrono::milliseconds probeBound{0};
    std::chrono::milliseconds sendBound{0};
    // TLS, and where a verified certificate must lead to: the trusted certificate authorities as
    // PEM text (the product's are compiled in, settings::SmtpCaCertificates), or, when empty, the
    // system's trust store. The certificate must name `host` (or, for an IP address, that
    // address) among its subject alternative names.
    RelayTls tls = RelayTls::Opportunistic;
    std::string caCertificates;
    // How the host's addresses are found. Empty, as the product leaves it: the system resolver.
    // Either way the lookup counts against the bound (ResolveWithinBound).
    RelayLookUp lookUp;
    // Where the name that the client greets the relay with comes from (see ehlo_name.h). Empty,
    // as the product leaves it: the system's, asked once per process and within the bound.
    RelayHostName hostName;
};

// The relay that the build settings describe (settings::SmtpHost and the rest).
RelaySettings GetConfiguredRelaySettings();
