#pragma once

#include <string>

// Mails one licence request to the request mailbox through the configured relay. The body is the
// request text in UTF-8; the subject carries the reseller name and the reply address, which also
// goes into the "Reply-to" header. Returns 0 when the relay accepted the message, -1 otherwise.
int SendRequestMail(const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress);

// Connects to the configured relay, reads its greeting, logs in and quits. Returns 0 when all of
// that succeeded, -1 otherwise.
int ProbeMailServer();
