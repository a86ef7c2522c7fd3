#include "mail/relay_settings.h"

#include "common/settings.h"

RelaySettings GetConfiguredRelaySettings()
{
    RelaySettings relay;
    relay.host = settings::SmtpHost;
    relay.port = settings::SmtpPort;
    relay.licensingMailbox = settings::LicensingMailbox;
    relay.requestMailbox = settings::RequestMailbox;
    relay.probeBound = std::chrono::seconds(settings::ProbeTimeoutSeconds);
    relay.sendBound = std::chrono::seconds(settings::SendTimeoutSeconds);
    return relay;
}
