/*
 * Checks how dates and times are formatted from a short-date pattern and a long-time description,
 * how those descriptions are derived from POSIX strftime formats and from Windows locale values,
 * and how the settings and clock seams are swapped. At and Time build the values the cases
 * compare. CTimeLocale pins LC_TIME to "C" for its lifetime so that Strftime, the reference,
 * prints fixed text. The POSIX tests format the converted descriptions and compare them with
 * strftime at several moments. The seams test installs fixed implementations through
 * SetRegionalSettings and SetClock, then clears them with nullptr.
 */
#include "platform/RegionalFormats.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

using namespace platform;

namespace {

// Fills LocalDateTime in field order: year, month, day, hour, minute, second, millisecond. The
// time parts default to zero, so At(2024, 3, 5) is midnight of that day.
LocalDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return {year, month, day, hour, minute, second, ms};
}

// Fills LongTimeFormat in field order: leading zero on the hour, separator, 12-hour clock, marker
// before the time, then the AM and PM designators. With only the first two arguments it is a
// 24-hour clock with empty designators.
LongTimeFormat Time(bool leadingZero, std::string separator, bool twelveHour = false,
                    bool markerBefore = false, std::string am = {}, std::string pm = {}) {
    return {leadingZero, std::move(separator), twelveHour, markerBefore, std::move(am), std::move(pm)};
}

// strftime in the C locale, the reference for the formats the model represents exactly.
class CTimeLocale {
public:
    // The name that setlocale returns is copied into a std::string, because a later setlocale call
    // may overwrite the text behind that pointer. Passing nullptr only queries the locale.
    CTimeLocale() : saved_(std::setlocale(LC_TIME, nullptr)) { std::setlocale(LC_TIME, "C"); }
    ~CTimeLocale() { std::setlocale(LC_TIME, saved_.c_str()); }
    // Copying is deleted so that exactly one object restores the saved locale.
    CTimeLocale(const CTimeLocale&) = delete;
    CTimeLocale& operator=(const CTimeLocale&) = delete;

private:
    std::string saved_;
};

#ifndef _WIN32
// Sets only the date and time fields; weekday, day of year and DST stay zero, so it serves formats
// that print none of them. Milliseconds are dropped.
std::string Strftime(const std::string& format, const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    char buffer[128];
    // strftime returns the byte count without the terminator, or 0 when the output does not fit,
    // which yields an empty string here.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    return std::string(buffer, n);
}
#endif

} // namespace

// The letter count chooses padding: "d" gives 5 and "dd" gives 05. "yyyy" pads year 987 to 0987.
// "yy" keeps the last two digits, and a single "y" drops the leading zero as well, so 2007 prints
// 7.
TEST(FormatShortDate, PatternsAndLiterals) {
    struct Case {
        const char* pattern;
        LocalDateTime date;
        const char* expected;
    };
    const Case cases[] = {
        {"dd/MM/yyyy", At(2024, 3, 5), "05/03/2024"},
        {"d/M/yy", At(2024, 3, 5), "5/3/24"},
        {"MM/dd/yy", At(2009, 12, 25), "12/25/09"},
        {"yyyy-MM-dd", At(2024, 11, 30), "2024-11-30"},
        {"dd.MM.yyyy", At(987, 1, 2), "02.01.0987"},
        {"y", At(2007, 1, 1), "7"},
        // Quoted text is copied, pattern letters inside it included; two quotes are one quote.
        {"d 'de' M 'del' yyyy", At(2024, 3, 5), "5 de 3 del 2024"},
        {"dd''MM", At(2024, 3, 5), "05'03"},
        {"'it''s' d", At(2024, 3, 5), "it's 5"},
        {"yyyy\xE5\xB9\xB4MM\xE6\x9C\x88"
         "dd\xE6\x97\xA5",
         At(2024, 3, 5),
         "2024\xE5\xB9\xB4"
         "03\xE6\x9C\x88"
         "05\xE6\x97\xA5"},
        // No names here: day and month names print as numbers, the era as nothing.
        {"ddd dd-MMM-yy", At(2024, 3, 5), "05 05-03-24"},
        {"gg yyyy", At(2024, 3, 5), " 2024"},
        {"'unterminated d", At(2024, 3, 5), "unterminated d"},
    };
    // The pattern is streamed into the failure message to identify the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(FormatShortDate(c.pattern, c.date), c.expected) << c.pattern;
}

// Minutes and seconds always print with two digits; the leading-zero flag only affects the hour.
// The separator appears twice, between hour and minutes and between minutes and seconds, even when
// it contains a blank, as the last case shows.
TEST(FormatLongTime, ClocksMarkersAndSeparators) {
    struct Case {
        LongTimeFormat format;
        LocalDateTime time;
        const char* expected;
    };
    // 14:07:33 becomes 2 on a 12-hour clock. 9:05:03 shows where the hour alone loses its leading
    // zero.
    const LocalDateTime afternoon = At(2024, 3, 5, 14, 7, 33);
    const LocalDateTime morning = At(2024, 3, 5, 9, 5, 3);
    const Case cases[] = {
        {Time(true, ":"), afternoon, "14:07:33"},
        {Time(true, ":"), morning, "09:05:03"},
        {Time(false, ":"), morning, "9:05:03"},
        {Time(false, ":"), At(2024, 3, 5, 0, 0, 7), "0:00:07"},
        {Time(true, "."), afternoon, "14.07.33"},
        {Time(true, ""), morning, "090503"},
        {Time(false, ":", true, false, "AM", "PM"), afternoon, "2:07:33 PM"},
        {Time(true, ":", true, false, "AM", "PM"), morning, "09:05:03 AM"},
        {Time(false, ":", true, true, "AM", "PM"), afternoon, "PM 2:07:33"},
        {Time(true, ":", true, true, "a.m.", "p.m."), morning, "a.m. 09:05:03"},
        // Noon and midnight read 12 on a 12-hour clock.
        {Time(false, ":", true, false, "AM", "PM"), At(2024, 3, 5, 0, 0, 5), "12:00:05 AM"},
        {Time(false, ":", true, false, "AM", "PM"), At(2024, 3, 5, 12, 30, 0), "12:30:00 PM"},
        {Time(false, ":", true, false, "AM", "PM"), At(2024, 3, 5, 23, 59, 59), "11:59:59 PM"},
        // An empty designator brings no blank with it.
        {Time(false, ":", true, false, "", ""), afternoon, "2:07:33"},
        {Time(false, "\xEC\x8B\x9C ", true, true, "\xEC\x98\xA4\xEC\xA0\x84", "\xEC\x98\xA4\xED\x9B\x84"),
         afternoon, "\xEC\x98\xA4\xED\x9B\x84 2\xEC\x8B\x9C 07\xEC\x8B\x9C 33"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLongTime(c.format, c.time), c.expected) << c.expected;
}

// The reference is the C library's strftime with the POSIX conversions; Windows' has fewer of them.
#ifndef _WIN32
TEST(RegionalFormatsFromPosix, ExactFormatsPrintAsStrftimePrintsThem) {
    // Held for the whole test, so %p, %r and %X print the C locale's AM, PM and time layout, which
    // match the arguments passed to the conversion.
    const CTimeLocale cLocale;
    const LocalDateTime moments[] = {At(2024, 3, 5, 14, 7, 33), At(2031, 12, 25, 9, 5, 3),
                                     At(2000, 1, 1, 0, 0, 5), At(1999, 7, 9, 12, 30, 0)};
    // Every format must print byte for byte as strftime prints it at all four moments. %C%y joins
    // century and two-digit year, so 2024 gives 20 and 24. "100%%" and "it's" check that a literal
    // percent sign and an apostrophe survive the conversion.
    for (const char* dFmt :
         {"%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d", "%D", "%F", "%d de %m de %Y", "%-d/%-m/%y", "%C%y-%m",
          "it's %d", "100%% %d", "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5"}) {
        // The time arguments stay fixed here; only the short-date pattern is examined.
        const RegionalFormats formats = RegionalFormatsFromPosix(dFmt, "%T", "AM", "PM");
        for (const LocalDateTime& t : moments)
            EXPECT_EQ(FormatShortDate(formats.shortDatePattern, t), Strftime(dFmt, t))
                << dFmt << " as " << formats.shortDatePattern;
    }
    for (const char* tFmt : {"%H:%M:%S", "%T", "%I:%M:%S %p", "%r", "%p %I:%M:%S", "%-I:%M:%S %p", "%H.%M.%S",
                             "%-H:%M:%S", "%X"}) {
        // The fifth argument is the 12-hour format that %r expands to. It matches the C locale's
        // own, so %r can be compared with strftime.
        const RegionalFormats formats = RegionalFormatsFromPosix("%D", tFmt, "AM", "PM", "%I:%M:%S %p");
        for (const LocalDateTime& t : moments)
            EXPECT_EQ(FormatLongTime(formats.longTime, t), Strftime(tFmt, t)) << tFmt;
    }
}
#endif

// Each case lists a locale's date format, time format, designators and 12-hour format, and the
// RegionalFormats expected from them, including the approximations made where the model cannot
// express a format exactly.
TEST(RegionalFormatsFromPosix, LocalesAndApproximations) {
    struct Case {
        const char* name;
        const char* dFmt;
        const char* tFmt;
        const char* am;
        const char* pm;
        const char* tFmtAmPm;
        RegionalFormats expected;
    };
    // The en_US case shows %r replaced by its 12-hour format, which gives a leading zero and the
    // marker after the time. In the "names" case the dropped weekday leaves its following blank at
    // the start of the pattern.
    const Case cases[] = {
        {"C", "%m/%d/%y", "%H:%M:%S", "AM", "PM", "%I:%M:%S %p", {"MM/dd/yy", Time(true, ":")}},
        {"en_US",
         "%m/%d/%Y",
         "%r",
         "AM",
         "PM",
         "%I:%M:%S %p",
         {"MM/dd/yyyy", Time(true, ":", true, false, "AM", "PM")}},
        {"de_DE", "%d.%m.%Y", "%T", "", "", "", {"dd.MM.yyyy", Time(true, ":")}},
        {"fi_FI", "%d.%m.%Y", "%H.%M.%S", "", "", "", {"dd.MM.yyyy", Time(true, ".")}},
        // Blank-padded day and hour lose their padding.
        {"bg_BG", "%e.%m.%Y", "%k:%M:%S", "", "", "", {"d.MM.yyyy", Time(false, ":")}},
        // The separator is the text between hour and minutes; the rest of the time's text is dropped.
        {"ja_JP",
         "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
         "%H\xE6\x99\x82%M\xE5\x88\x86%S\xE7\xA7\x92",
         "\xE5\x8D\x88\xE5\x89\x8D",
         "\xE5\x8D\x88\xE5\xBE\x8C",
         "%p%I\xE6\x99\x82%M\xE5\x88\x86%S\xE7\xA7\x92",
         {"yyyy\xE5\xB9\xB4MM\xE6\x9C\x88"
          "dd\xE6\x97\xA5",
          Time(true, "\xE6\x99\x82")}},
        {"ko_KR 12-hour",
         "%Y\xEB\x85\x84 %m\xEC\x9B\x94 %d\xEC\x9D\xBC",
         "%p %I\xEC\x8B\x9C %M\xEB\xB6\x84 %S\xEC\xB4\x88",
         "\xEC\x98\xA4\xEC\xA0\x84",
         "\xEC\x98\xA4\xED\x9B\x84",
         "",
         {"yyyy\xEB\x85\x84 MM\xEC\x9B\x94 dd\xEC\x9D\xBC",
          Time(true, "\xEC\x8B\x9C ", true, true, "\xEC\x98\xA4\xEC\xA0\x84", "\xEC\x98\xA4\xED\x9B\x84")}},
        // Month names become numbers, weekday names and the time zone go; %P lowers the designators.
        {"names",
         "%a %d %b %Y",
         "%l:%M:%S %P %Z",
         "AM",
         "PM",
         "",
         {" dd MM yyyy", Time(false, ":", true, false, "am", "pm")}},
        {"ar_EG",
         "%d %b, %Y",
         "%Z %I:%M:%S %p",
         "\xD8\xB5",
         "\xD9\x85",
         "",
         {"dd MM, yyyy", Time(true, ":", true, false, "\xD8\xB5", "\xD9\x85")}},
        // Without seconds the long time still has them; a 24-hour clock shows no marker.
        {"%R", "%F", "%R", "AM", "PM", "", {"yyyy-MM-dd", Time(true, ":")}},
        {"24h with %p",
         "%D",
         "%H:%M:%S %p",
         "AM",
         "PM",
         "",
         {"MM/dd/yy", Time(true, ":", false, false, "AM", "PM")}},
        // A 12-hour clock without %p shows no marker.
        {"12h no marker", "%D", "%I:%M:%S", "AM", "PM", "", {"MM/dd/yy", Time(true, ":", true)}},
        // Nothing usable: the C locale's formats.
        {"empty", "", "", nullptr, nullptr, nullptr, {"MM/dd/yy", Time(true, ":")}},
        {"no fields", "%a %Z", "%p", "AM", "PM", "", {"MM/dd/yy", Time(true, ":")}},
        // %r inside the 12-hour format itself does not loop.
        {"%r in %r", "%D", "%r", "AM", "PM", "%r", {"MM/dd/yy", Time(true, ":", true, false, "AM", "PM")}},
    };
    // EXPECT_EQ relies on RegionalFormats comparing both the pattern and the long-time format. The
    // case name labels a failure.
    for (const Case& c : cases)
        EXPECT_EQ(RegionalFormatsFromPosix(c.dFmt, c.tFmt, c.am, c.pm, c.tFmtAmPm), c.expected) << c.name;
}

// As the cases trace it, the three flag strings read: "1" in the first gives the hour a leading
// zero, "1" in the second makes a 24-hour clock ("0" makes it 12-hour), and "1" in the third puts
// the marker before the time.
TEST(RegionalFormatsFromWindows, UserLocaleValues) {
    struct Case {
        WindowsLocaleValues values;
        RegionalFormats expected;
    };
    const Case cases[] = {
        {{"dd/MM/yyyy", ":", "1", "1", "0", "AM", "PM"},
         {"dd/MM/yyyy", Time(true, ":", false, false, "AM", "PM")}},
        {{"M/d/yyyy", ":", "0", "0", "0", "AM", "PM"},
         {"M/d/yyyy", Time(false, ":", true, false, "AM", "PM")}},
        {{"yyyy/MM/dd", ":", "0", "0", "1", "\xE5\x8D\x88\xE5\x89\x8D", "\xE5\x8D\x88\xE5\xBE\x8C"},
         {"yyyy/MM/dd",
          Time(false, ":", true, true, "\xE5\x8D\x88\xE5\x89\x8D", "\xE5\x8D\x88\xE5\xBE\x8C")}},
        {{"dd.MM.yyyy", ".", "1", "1", "0", "", ""}, {"dd.MM.yyyy", Time(true, ".")}},
        // Values the system did not give fall back to the C locale's choices.
        {{}, {"MM/dd/yy", Time(true, ":")}},
    };
    // A failing case is labelled by its short-date string.
    for (const Case& c : cases)
        EXPECT_EQ(RegionalFormatsFromWindows(c.values), c.expected) << c.values.shortDate;
}

namespace {

class FixedSettings final : public RegionalSettings {
public:
    // The pattern differs from the C locale's "MM/dd/yy", so the test can tell whether the fixed
    // settings are the ones installed.
    RegionalFormats current() const override { return {"yyyy-MM-dd", Time(false, ".")}; }
};

class FixedClock final : public Clock {
public:
    // The 250 milliseconds make the comparison cover the millisecond field as well.
    LocalDateTime now() const override { return At(2024, 3, 5, 14, 7, 33, 250); }
};

} // namespace

TEST(PlatformSeams, SystemSettingsFollowLcTimeAndSeamsReplaceThem) {
#ifndef _WIN32
    {
        // Windows takes the user's regional settings instead of LC_TIME.
        const CTimeLocale cLocale;
        // The C locale: an 8-character date, a 24-hour time with leading zero.
        EXPECT_EQ(CurrentRegionalSettings().current(), (RegionalFormats{"MM/dd/yy", Time(true, ":")}));
    }
#endif
    // settings is a local, so its registration is removed with nullptr before the test ends.
    FixedSettings settings;
    SetRegionalSettings(&settings);
    EXPECT_EQ(CurrentRegionalSettings().current().shortDatePattern, "yyyy-MM-dd");
    SetRegionalSettings(nullptr);
    // Compared by address: after the reset the returned object is no longer the fixed one.
    EXPECT_NE(&CurrentRegionalSettings(), &settings);

    FixedClock clock;
    SetClock(&clock);
    EXPECT_EQ(CurrentClock().now(), At(2024, 3, 5, 14, 7, 33, 250));
    SetClock(nullptr);
    // The real clock's value changes from run to run, so only the ranges of its fields are
    // checked.
    const LocalDateTime now = CurrentClock().now();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23 && now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 59 && now.millisecond >= 0 && now.millisecond <= 999);
}
