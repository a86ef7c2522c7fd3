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

// Where in the input the request was found, and what was mended to read it.
struct RequestPlace {
    std::string m_part;       // the mail's part (MailText::m_part); empty for a bare text
    std::string m_type;       // that part's type, "text/plain" or "text/html"; empty for a bare text
    bool m_attached = false;  // in a mail attached to the mail (message/rfc822)
    int m_firstLine = 0;      // the lines of the part (or of the text) that the request takes
    int m_lastLine = 0;
    unsigned m_repairs = 0;  // RequestRepair flags
};

struct ReadRequestInput {
    ReadRequestValues m_values;
    // When the input was a mail: the header of the mail that holds the request, which is the
    // attached mail's when the request was found in one (the original's Reply-To, Date and
    // Message-ID, not the forwarder's).
    std::optional<MailHeader> m_mail;
    RequestPlace m_place;
    std::vector<std::string> m_skipped;  // the mail's text parts that could not be read (ReadMail)
};

// Reads `bytes`: a mail (LooksLikeMail), whose texts the request is looked for in, or a text
// (UTF-8). The request is found where it stands in them (FindRequests: quoted, indented, with
// text before and after it, damaged as mail programs damage text), and read. The same request
// found more than once (quoted in a reply to it, attached and quoted) is read once, where it
// needed the fewest repairs, an attached mail's copy before the mail's own. Returns false with
// `error` (English, without the program's name) for input that holds no request, two different
// ones (naming the lines of both), or one that is not what the composition writes (naming the
// first line that does not fit).
bool ReadRequestBytes(const std::string& bytes, ReadRequestInput& input, wxString& error);

// The form file of a request: every key of `request --form`, in the order --help lists them;
// values in double quotes, so that blanks around them stay. The reply address comes from a
// mail's Reply-To field, when it has one that a header can carry.
std::string FormatRequestForm(const ReadRequestInput& input);

// Where an input came from, for a record among many.
struct RequestOrigin {
    std::string m_file;          // the file as named (UTF-8); empty for standard input
    std::size_t m_position = 0;  // the mail's number in an mbox, from 1; 0 for a file of one mail
};

// The request as one JSON object ("format": 1; docs/command-line.md describes every member): the
// form's keys, counts as numbers (null when the request has none), the features as a list of
// their Chinese and English names, "machine-code" as an object (the code, whether it is well
// formed, its fields as `explain CODE` shows them); the mail's "reply-to", "date" (ISO 8601,
// UTC) beside "date-header" (its text), "message-id" and "subject" (null for a bare text, or
// when the mail has none); "found" (the part, its type, whether in an attached mail, the lines)
// and "repairs". On one line with `oneLine` (JSON Lines), else a member a line.
std::string FormatRequestJson(const ReadRequestInput& input, const RequestOrigin& origin = {}, bool oneLine = false);

// The command: its arguments after "read-request". Returns the exit status.
int RunReadRequest(const std::vector<wxString>& arguments);
