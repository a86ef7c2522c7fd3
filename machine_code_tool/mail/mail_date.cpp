/*
 * Converts an RFC 5322 date such as "Tue, 1 Jul 2003 10:52:37 +0200" to the ISO 8601 UTC form
 * "2003-07-01T08:52:37Z". Words splits the text into runs of digits, runs of letters and single
 * punctuation characters. MailDateToUtc then reads day, month, year, hour, minute and an optional
 * second at fixed word positions and leaves the rest to ZoneOffset. The checked fields become
 * seconds since 1970 through DaysFromCivil, are shifted by the zone, and are turned back with
 * CivilFromDays, so carries across days, months and years come out of the day arithmetic. On any
 * mismatch it returns false and leaves iso unchanged.
 */
#include "mail/mail_date.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The date's words: runs of digits, runs of letters, and the signs and colons between them;
// comments and blanks dropped, a comma a word of its own.
std::vector<std::string> Words(const std::string& date)
{
    std::vector<std::string> words;
    // Comments nest by depth, and a ')' outside any comment becomes a word of its own.
    int comment = 0;
    for (std::size_t i = 0; i < date.size(); ++i) {
        const char c = date[i];
        if (c == '(') {
            ++comment;
        } else if (c == ')' && comment > 0) {
            --comment;
        } else if (comment > 0) {
            // inside a comment
        } else if (IsDigit(c) || IsLetter(c)) {
            const bool digit = IsDigit(c);
            std::size_t end = i;
            while (end < date.size() && (digit ? IsDigit(date[end]) : IsLetter(date[end])))
                ++end;
            words.push_back(date.substr(i, end - i));
            // i jumps to the run's last byte; the loop's increment then moves past it.
            i = end - 1;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            // A comma, a colon, a sign; anything else is no part of a date, and will not fit.
            words.emplace_back(1, c);
        }
    }
    return words;
}

int Number(const std::string& word)
{
    // More than four digits is refused, which also keeps value within int; -1 marks both cases.
    if (word.empty() || word.size() > 4)
        return -1;
    int value = 0;
    for (char c : word) {
        if (!IsDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string LowerWord(const std::string& word)
{
    std::string out;
    for (char c : word)
        out += Lower(c);
    return out;
}

int MonthOf(const std::string& word)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string lower = LowerWord(word);
    for (int i = 0; i < 12; ++i) {
        if (lower == months[i])
            return i + 1;
    }
    return 0;
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12: MonthOf returns 0 to 12, and MailDateToUtc tests month == 0 before it
    // calls this.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March so the leap day falls at a year's end; January and February
    // belong to the previous year.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March 1 gives 0 and January 1 gives (153 * 10 + 2) / 5 = 306.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Traced for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 134685 + 92
    // - 3 + 306 = 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // The inverse of DaysFromCivil: the year counted from March is moved forward by one for
    // January and February.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// The zone's offset from UTC in minutes: "+0800", "-0500", or a name of RFC 5322, 4.3.
bool ZoneOffset(const std::vector<std::string>& words, std::size_t at, int& minutes)
{
    // A zone name must be the last word and begin with a letter.
    if (at + 1 == words.size() && IsLetter(words[at][0])) {
        static const struct {
            const char* name;
            int offset;
        } zones[] = {{"ut", 0},        {"gmt", 0},       {"utc", 0},       {"z", 0},
                     {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60}, {"cdt", -5 * 60},
                     {"mst", -7 * 60}, {"mdt", -6 * 60}, {"pst", -8 * 60}, {"pdt", -7 * 60}};
        const std::string name = LowerWord(words[at]);
        for (const auto& zone : zones) {
            if (name == zone.name) {
                minutes = zone.offset;
                return true;
            }
        }
        // The military letters say nothing reliable: UTC.
        minutes = 0;
        // Any other single letter is taken as UTC, while an unknown longer name such as "CET"
        // makes the date invalid.
        return name.size() == 1;
    }
    // A numeric zone must be exactly a sign and four digits at the end; "+02:00" splits into four
    // words and fails.
    if (at + 2 != words.size() || (words[at] != "+" && words[at] != "-") || words[at + 1].size() != 4)
        return false;
    const int hhmm = Number(words[at + 1]);
    // Hours up to 99 are allowed; "+0530" gives 330 minutes and "-0130" gives -90.
    if (hhmm < 0 || hhmm % 100 > 59 || hhmm / 100 > 99)
        return false;
    minutes = (hhmm / 100 * 60 + hhmm % 100) * (words[at] == "-" ? -1 : 1);
    return true;
}

}  // namespace

bool MailDateToUtc(const std::string& date, std::string& iso)
{
    const std::vector<std::string> words = Words(date);
    std::size_t at = 0;
    // An optional day of the week and its comma.
    if (at < words.size() && IsLetter(words[at][0])) {
        ++at;
        if (at < words.size() && words[at] == ",")
            ++at;
    }
    // Seven words is the least a date can have: day, month, year, hour, ':', minute and one zone
    // word.
    if (at + 7 > words.size())
        return false;
    const int day = Number(words[at]);
    const int month = MonthOf(words[at + 1]);
    int year = Number(words[at + 2]);
    // Two-digit years below 50 land in the 2000s and the rest in the 1900s; three digits add 1900,
    // so "103" is 2003.
    if (words[at + 2].size() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (words[at + 2].size() == 3)
        year += 1900;
    // The hour may have one or two digits, minute and second exactly two; -1 marks a wrong length
    // for the range check below.
    const int hour = words[at + 3].size() <= 2 ? Number(words[at + 3]) : -1;
    if (words[at + 4] != ":")
        return false;
    const int minute = words[at + 5].size() == 2 ? Number(words[at + 5]) : -1;
    at += 6;
    int second = 0;
    // A colon here means seconds follow; otherwise the zone begins at this word.
    if (at + 1 < words.size() && words[at] == ":") {
        second = words[at + 1].size() == 2 ? Number(words[at + 1]) : -1;
        at += 2;
    }
    int offset = 0;
    if (at >= words.size() || !ZoneOffset(words, at, offset))
        return false;
    // A second of 60 is accepted and carries into the next minute through the arithmetic below.
    if (month == 0 || year < 1900 || year > 9999 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    // The offset is subtracted: 10:00 at +0200 is 08:00 UTC.
    const std::int64_t seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                                 std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second -
                                 std::int64_t{offset} * 60;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // C++ division truncates toward zero, so before 1970 the remainder is negative and is moved
    // into the previous day, e.g. -1 s gives day -1 and rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t utcYear = 0;
    unsigned utcMonth = 0, utcDay = 0;
    CivilFromDays(days, utcYear, utcMonth, utcDay);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(utcYear),
                  utcMonth, utcDay, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    iso = text;
    return true;
}
