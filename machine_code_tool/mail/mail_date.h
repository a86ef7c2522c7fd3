// A mail's Date field as a script compares dates: ISO 8601 in UTC.
#pragma once

#include <string>

// `date`, a Date field's value (RFC 5322, 3.3, with the obsolete forms of 4.3 that mail programs
// still write: a two-digit year, a zone name such as "GMT" or "EST", comments such as "(CST)"),
// as "YYYY-MM-DDThh:mm:ssZ". False for a value that is not such a date, or one of a day that no
// calendar has (31 April) or outside the years 1900 to 9999. A zone that says nothing (-0000, a
// military letter) is taken as UTC, as RFC 5322 says.
bool MailDateToUtc(const std::string& date, std::string& iso);
