// The text of `machine-code check-relay`, and of a failed `request --send`: what a session with the
// relay did, step by step, and why it failed. English, for administrators; every byte that comes
// from the relay (its replies, its certificate's names) is shown escaped where it is not
// printable text.
#pragma once

#include <chrono>
#include <string>

#include "mail/relay_settings.h"
#include "mail/session_report.h"

// The first line: which relay, as the build describes it, is checked, and how.
std::string DescribeRelayCheck(const RelaySettings& relay, const std::string& tlsSetting);

// One event, `elapsed` after the check began, as one or more lines:
//     "   12 ms  EHLO      > EHLO [192.0.2.10]"
//     "   13 ms  EHLO      < 250-relay.example.com"
//     "                    < 250 AUTH PLAIN LOGIN"
std::string FormatSessionEvent(const SessionEvent& event, std::chrono::milliseconds elapsed);

// Why a session failed, in one line: "the login failed: LOGIN: credentials refused; the relay's
// reply: 535 5.7.8 Authentication credentials invalid".
std::string DescribeSessionFailure(const SessionOutcome& outcome);

// For the refusals of the large mail hosts that no password fixes (Microsoft 365 with basic
// authentication off for SMTP AUTH, Google without an app password), one line on what their mail
// administrator must do instead, ending in a newline; empty for every other outcome.
std::string AdviseOnRefusal(const SessionOutcome& outcome);

// The last line of the check: what the window does with its "Send" button, and why.
std::string DescribeSendButton(const SessionOutcome& outcome);

// The exit status for a failed session: that of its kind of failure (cli/exit_codes.h), else
// `otherwise`.
int ExitStatusOfFailure(const SessionOutcome& outcome, int otherwise);
