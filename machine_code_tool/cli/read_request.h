// `machine-code read-request [FILE]`: a licence request, as a mail or as its bare text, back into
// the form file that `machine-code request --form` reads (or one JSON object), so that the
// vendor's side never types a request's values again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "mail/mail_reading.h"
#include "request/request_reading.h"

// The largest input read-request takes: that of a mail.
constexpr std::size_t kMaxReadRequestBytes = kMaxMailBytes;

struct ReadRequestInput {
    ReadRequestValues m_values;
    std::optional<ReadMail> m_mail;  // when the input was a mail
};

// Reads `bytes`: a mail (LooksLikeMail) whose body is the request, or the request's text itself
// (UTF-8). Returns false with `error` (English, without the program's name) for input that is not
// a request the composition writes, naming the first line that does not fit.
bool ReadRequestBytes(const std::string& bytes, ReadRequestInput& input, wxString& error);

// The form file of a request: every key of `request --form`, in the order --help lists them;
// values in double quotes, so that blanks around them stay. The reply address comes from a
// mail's Reply-To field, when it has one that a header can carry.
std::string FormatRequestForm(const ReadRequestInput& input);

// The same keys and values as one JSON object, but "machine-code", which is an object: the code,
// whether it is well formed, and its fields as `explain CODE` shows them; from a mail also
// "reply-to", "date", "message-id" and "subject".
std::string FormatRequestJson(const ReadRequestInput& input);

// The command: its arguments after "read-request". Returns the exit status.
int RunReadRequest(const std::vector<wxString>& arguments);
