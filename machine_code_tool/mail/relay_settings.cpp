/*
 * Copies the build settings into the relay settings a mail session uses, turning the TLS setting's
 * text into a mode.
 */
#include "mail/relay_settings.h"

#include "common/settings.h"

RelayTls ParseRelayTls(const std::string& text)
{
    if (text == "off")
        return RelayTls::Off;
    if (text == "opportunistic")
        return RelayTls::Opportunistic;
    if (text == "implicit")
        return RelayTls::Implicit;
    // "required" has no test of its own: it reaches Required here with every other text.
    return RelayTls::Required;
}

RelaySettings GetConfiguredRelaySettings()
{
    RelaySettings relay;
    relay.host = settings::SmtpHost;
    relay.port = settings::SmtpPort;
    relay.licensingMailbox = settings::LicensingMailbox;
    relay.requestMailbox = settings::RequestMailbox;
    // Whole seconds widen to milliseconds without loss: 30 becomes 30000 ms.
    relay.probeBound = std::chrono::seconds(settings::ProbeTimeoutSeconds);
    relay.sendBound = std::chrono::seconds(settings::SendTimeoutSeconds);
    relay.tls = ParseRelayTls(settings::SmtpTls);
    relay.caCertificates = settings::SmtpCaCertificates;
    return relay;
}
