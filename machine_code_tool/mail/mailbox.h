// Many mails in one file: an mbox, as mail programs and mail servers keep a folder (RFC 4155).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest mailbox file read-request takes: a year of request mails is a few megabytes.
constexpr std::size_t kMaxMailboxBytes = std::size_t{256} * 1024 * 1024;

// One mail of a mailbox, without its From_ line, its ">From " lines unquoted.
struct MailboxMail {
    std::size_t m_line = 0;  // the line of its From_ line in the file, from 1
    std::string m_bytes;
};

// True when `bytes` begin as an mbox does: with a From_ line ("From " and the envelope sender).
bool LooksLikeMbox(const std::string& bytes);

// The mails of an mbox: each begins at a line that begins with "From " and stands first in the
// file or after an empty line; the empty line before it belongs to the separator. In each, a
// line of ">From ", ">>From " ... loses one ">" (the quoting of mboxrd, which undoes that of
// mboxo's ">From " too). Line ends stay as they are (LF or CRLF).
std::vector<MailboxMail> SplitMbox(const std::string& bytes);
