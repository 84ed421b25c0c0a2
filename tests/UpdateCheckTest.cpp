/*
 * Tests four things: parsing the tagged version file into the five fields of CUpdateInfo, deciding
 * whether those fields name a version newer than the program, choosing a region code from
 * language, country and time zone, and splitting locale names. The local Version struct, with its
 * equality and printing, lets one EXPECT_EQ compare all five fields and show them on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/RegionCode.h"
#include "data/UpdateCheck.h"
#include "platform/Locale.h"

using namespace std::string_literals;

namespace {

struct Version {
    int32_t major, minor, build, month, year;
};

// The order follows the tags V, M, B, R and Y, so R lands in the month and Y in the year.
Version Fields(const CUpdateInfo& info) {
    return {info.m_nMajor, info.m_nMinor, info.m_nBuild, info.m_nMonth, info.m_nYear};
}

// What the parser leaves when any one of the five values is missing or rejected.
constexpr Version kMissing = {-1, -1, -1, -1, -1};

bool operator==(const Version& a, const Version& b) {
    return a.major == b.major && a.minor == b.minor && a.build == b.build && a.month == b.month &&
           a.year == b.year;
}

std::ostream& operator<<(std::ostream& out, const Version& v) {
    return out << v.major << "." << v.minor << "." << v.build << " " << v.month << "/" << v.year;
}

}  // namespace

// In the nested case V reads "4<M>1", which still gives 4 because the number ends at '<'. A
// negative value such as -1 counts as missing while -0 is 0, and "</Y >" is not a closing tag.
TEST(VersionFile, TagRules) {
    // 5000 bytes of padding before and after the tags show that tags are found far from the start
    // and that trailing text is ignored.
    const std::string kiloBytes(5000, 'x');
    struct Case {
        std::string body;
        Version expected;
    } cases[] = {
        {"<V>4</V><M>2</M><B>0</B><R>7</R><Y>2026</Y>", {4, 2, 0, 7, 2026}},
        {"<v>5</v>\r\n<m>0</m>\r\n<b>3</b>\r\n<r>12</r>\r\n<y>2027</y>\r\n", {5, 0, 3, 12, 2027}},
        // Order, line breaks and other text do not matter.
        {"version file\n<Y>2026</y> <r>1</R> junk <B>9</B><M>1</M><V>4</V>", {4, 1, 9, 1, 2026}},
        // Leading blanks and a sign are read; the number ends at the first other character;
        // a value without digits is 0.
        {"<V>  +4 beta</V><M>\t1x</M><B>abc</B><R>-0</R><Y>2026-01</Y>", {4, 1, 0, 0, 2026}},
        // The first opening tag counts, and the closing tag is the first one in the whole text.
        {"<V>4</V><V>9</V><M>1</M><B>2</B><R>3</R><Y>4</Y>", {4, 1, 2, 3, 4}},
        {"<V>4<M>1</M></V><B>2</B><R>3</R><Y>4</Y>", {4, 1, 2, 3, 4}},
        // Numbers beyond the 32-bit range saturate.
        {"<V>99999999999</V><M>1</M><B>2</B><R>3</R><Y>4</Y>", {2147483647, 1, 2, 3, 4}},
        {kiloBytes + "<V>4</V><M>2</M><B>0</B><R>7</R><Y>2026</Y>" + kiloBytes, {4, 2, 0, 7, 2026}},
        // One missing value makes all five missing.
        {"<V>4</V><M>2</M><B>0</B><Y>2026</Y>", kMissing},
        {"<V>4</V><M>2</M><B>0</B><R>7</R>", kMissing},
        {"<V>4</V><M>2</M><B>0</B><R>7</R><Y>2026", kMissing},
        {"</V><V>4</V><M>2</M><B>0</B><R>7</R><Y>2026</Y>", kMissing},
        {"<V>4</V><M></M><B>0</B><R>7</R><Y>2026</Y>", kMissing},
        {"<V>4</V><M>2</M><B>-1</B><R>7</R><Y>2026</Y>", kMissing},
        {"<V>4</V><M>2</M><B>0</B><R>7</R><Y>2026</Y >", kMissing},
        {"", kMissing},
        {"<html><body>404 Not Found</body></html>", kMissing},
        // A zero byte is an ordinary byte: it ends the number, not the text.
        {"<V>4</V><M>2</M><B>0</B><R>7</R><Y>20\0"
         "26</Y>"s,
         {4, 2, 0, 7, 20}},
    };
    // The body is cut to 80 bytes in the message so the padded cases stay readable.
    for (const Case& c : cases)
        EXPECT_EQ(Fields(ParseVersionFile(c.body)), c.expected) << c.body.substr(0, 80);
}

// The cases fit one number, major times 10000 plus minor times 100 plus build, compared with 40100
// for 4.1.0. For example, 4.0.101 gives 40101 and is newer, while 4.0.99 gives 40099 and is not. A
// -1 in any one field makes the answer false.
TEST(VersionFile, NewerThanTheProgramOnlyAboveItsOwnVersion) {
    struct Case {
        int32_t major, minor, build;
        bool newer;
    } cases[] = {
        {4, 1, 0, false},
        {4, 1, 1, true},
        {4, 2, 0, true},
        {5, 0, 0, true},
        {4, 0, 99, false},
        {4, 0, 101, true},
        {3, 99, 99, false},
        {-1, 9, 9, false},
        {9, -1, 0, false},
        {9, 0, -1, false},
        {0, 0, 40101, true},
        // Values near the 32-bit limits compare without overflowing.
        {2147483647, 2147483647, 2147483647, true},
        {-2147483647 - 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh info is used for each case, so only the three fields set here differ between
        // cases.
        CUpdateInfo info;
        info.m_nMajor = c.major;
        info.m_nMinor = c.minor;
        info.m_nBuild = c.build;
        EXPECT_EQ(info.IsNewerThanProgram(), c.newer)
            << c.major << "." << c.minor << "." << c.build;
    }
}

// EN is the fallback. en_US gives US with est but EN with ist, es_MX gives SA, en_IE gives GB, and
// ar gives AR for AE but EN for EG.
TEST(RegionCode, RulesInOrder) {
    struct Case {
        const char* language;
        const char* country;
        const char* zone;
        const char* code;
    } cases[] = {
        {"de", "AT", "cet +0100", "DE"},
        {"en", "US", "est -0500", "US"},
        {"en", "US", "ist +0530", "EN"},
        {"pt", "BR", "-03 -0300", "BR"},
        {"pt", "PT", "wet +0000", "PT"},
        {"es", "MX", "cst -0600", "SA"},
        {"es", "ES", "cet +0100", "ES"},
        {"en", "IE", "gmt +0000", "GB"},
        {"en", "GB", "bst +0100", "GB"},
        {"en", "NZ", "nzdt +1300", "AU"},
        {"en", "AU", "aest +1000", "AU"},
        {"sk", "SK", "cet +0100", "CZ"},
        {"sl", "SI", "cet +0100", "CZ"},
        {"ja", "JP", "jst +0900", "EN"},
        {"sv", "SE", "cet +0100", "EN"},
        {"se", "NO", "cet +0100", "SE"},
        {"zh", "CN", "cst +0800", "CN"},
        {"hi", "IN", "ist +0530", "IN"},
        {"ar", "EG", "eet +0200", "EN"},
        {"ar", "AE", "+04 +0400", "AR"},
        {"fr", "CA", "est -0500", "FR"},
        {"it", "CH", "cet +0100", "IT"},
        {"nl", "BE", "cet +0100", "NL"},
        {"tr", "TR", "+03 +0300", "TR"},
        {"pl", "PL", "cet +0100", "PL"},
        {"cs", "CZ", "cet +0100", "CZ"},
        {"hu", "HU", "cet +0100", "HU"},
        {"no", "NO", "cet +0100", "NO"},
        {"fi", "FI", "eet +0200", "FI"},
        {"da", "DK", "cet +0100", "EW"},
        {"is", "IS", "gmt +0000", "EW"},
        {"", "", "utc +0000", "EN"},
        // Zone names come first, whatever the locale.
        {"de", "DE", "china standard time +0800", "CN"},
        {"en", "US", "\xE4\xB8\xAD\xE5\x9B\xBD\xE6\xA0\x87\xE5\x87\x86\xE6\x97\xB6\xE9\x97\xB4",
         "CN"},
        {"fr", "FR", "india standard time +0530", "IN"},
        {"en", "GB", "\xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB0\xE0\xA4\xA4 +0530", "IN"},
        // German before the USA rule; the USA rule before Portuguese.
        {"de", "US", "est -0500", "DE"},
        // Country rules compare exactly: a lower-case country matches nothing.
        {"cs", "cz", "cet +0100", "EN"},
    };
    // The inputs are printed as language_country followed by the zone, so a failing case is easy
    // to spot.
    for (const Case& c : cases)
        EXPECT_EQ(RegionCodeFor(c.language, c.country, c.zone), c.code)
            << c.language << "_" << c.country << " " << c.zone;
}

// The language is lower-cased and the country upper-cased, anything after '.' or '@' is dropped, a
// name without '_' is a language alone, and C, C.UTF-8, POSIX and the empty name give neither
// part.
TEST(RegionCode, LocaleNames) {
    struct Case {
        const char* name;
        const char* language;
        const char* country;
    } cases[] = {
        {"de_AT.UTF-8", "de", "AT"},  {"en_US", "en", "US"}, {"sr_RS@latin", "sr", "RS"},
        {"pt_br.utf8@x", "pt", "BR"}, {"DE", "de", ""},      {"C", "", ""},
        {"C.UTF-8", "", ""},          {"POSIX", "", ""},     {"", "", ""},
    };
    for (const Case& c : cases) {
        locale_info::LocaleNames names = locale_info::ParseLocaleName(c.name);
        EXPECT_EQ(names.language, c.language) << c.name;
        EXPECT_EQ(names.country, c.country) << c.name;
    }
}
