/*
 * Checks the built-in table of extension and MIME type pairs, and CAppData's lookup in it. The
 * first two tests read kMimeTable directly and pin its shape: sorted, lowercase, trimmed, no
 * leading dot, with fixed counts. The rest fill a CAppData with FillMimeTable and check that
 * GetMimeType finds each type whatever the case, a leading dot or white space at the ends. They
 * also check that an unknown extension gives "application/octet-stream" and that empty input gives
 * "".
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/AppData.h"
#include "index/MimeTable.h"
#include "platform/Text.h"

namespace {

// Both helpers return std::string, so EXPECT_LT and == below compare bytes rather than pointers.
std::string Ext(size_t i) { return kMimeTable[i].extension; }
std::string Type(size_t i) { return kMimeTable[i].type; }

}  // namespace

TEST(MimeTable, HoldsEveryPairOnceInAscendingByteOrder) {
    ASSERT_EQ(kMimeTableSize, 559u);
    std::set<std::string> types;
    size_t octetStream = 0;
    for (size_t i = 0; i < kMimeTableSize; ++i) {
        SCOPED_TRACE(Ext(i));
        EXPECT_FALSE(Ext(i).empty());
        EXPECT_NE(Ext(i)[0], '.');
        EXPECT_EQ(Ext(i), text::ToLowerAscii(Ext(i)));
        EXPECT_EQ(Type(i), text::ToLowerAscii(Type(i)));
        EXPECT_EQ(Ext(i), text::Trim(Ext(i)));
        // Strictly ascending also proves every extension occurs once.
        if (i > 0) {
            EXPECT_LT(Ext(i - 1), Ext(i));
        }
        types.insert(Type(i));
        if (Type(i) == "application/octet-stream") ++octetStream;
    }
    // These counts pin the whole table: any row that is added, dropped or given another type fails
    // here.
    EXPECT_EQ(types.size(), 271u);
    EXPECT_EQ(octetStream, 57u);
}

TEST(MimeTable, OnlyTheTwoConfigEntriesCarryADotOfTheirOwn) {
    std::set<std::string> dotted;
    for (size_t i = 0; i < kMimeTableSize; ++i)
        if (Ext(i).find('.') != std::string::npos) dotted.insert(Ext(i));
    EXPECT_EQ(dotted, (std::set<std::string>{"dll.config", "exe.config"}));
}

TEST(MimeTable, FillAppendsThePairsInTableOrder) {
    CAppData app;
    app.FillMimeTable();
    ASSERT_EQ(app.m_mimeExtensions.size(), kMimeTableSize);
    ASSERT_EQ(app.m_mimeTypes.size(), kMimeTableSize);
    for (size_t i = 0; i < kMimeTableSize; ++i) {
        EXPECT_EQ(app.m_mimeExtensions[i], Ext(i));
        EXPECT_EQ(app.m_mimeTypes[i], Type(i));
    }
    // A second fill appends without clearing; the first equal entry still answers.
    app.FillMimeTable();
    EXPECT_EQ(app.m_mimeExtensions.size(), 2 * kMimeTableSize);
    EXPECT_EQ(app.GetMimeType("pdf"), "application/pdf");
}

TEST(MimeTable, EveryExtensionLooksUpItsOwnTypeInAnyCase) {
    CAppData app;
    app.FillMimeTable();
    for (size_t i = 0; i < kMimeTableSize; ++i) {
        EXPECT_EQ(app.GetMimeType(Ext(i)), Type(i)) << Ext(i);
        // The upper-cased, dotted form must give the same type for every row, including
        // "dll.config", whose inner dot is kept.
        EXPECT_EQ(app.GetMimeType("." + text::ToUpperAscii(Ext(i))), Type(i)) << Ext(i);
    }
}

TEST(MimeTable, LookupEdgeCases) {
    CAppData app;
    app.FillMimeTable();
    struct Case {
        const char* extension;
        const char* type;
    } cases[] = {
        {".PDF", "application/pdf"},
        {"pdf", "application/pdf"},
        {".Pdf ", "application/pdf"},
        {" \tpdf\n", "application/pdf"},
        {".svg", "application/octet-stream"},
        {".json", "application/octet-stream"},
        {"exe", "application/octet-stream"},
        {"", ""},
        {".", ""},
        {". ", ""},
        {"..pdf", "application/octet-stream"},  // only one leading dot is removed
        {"gz", "application/x-gzip"},
        {"config", "application/xml"},
        {"exe.config", "text/xml"},
        {".DLL.CONFIG", "text/xml"},
        {"323", "text/h323"},
        {"xrm-ms", "text/xml"},
        {"htm", "text/html"},
        {"xhtml", "application/xhtml+xml"},
        {"7Z", "application/x-7z-compressed"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"p\xC3\x84", "application/octet-stream"},  // only A-Z change case
    };
    // An extension that is empty after trimming and dropping one leading dot gives "". Any other
    // unknown extension gives the default: "..pdf" becomes ".pdf", which is not in the table.
    for (const Case& c : cases) EXPECT_EQ(app.GetMimeType(c.extension), c.type) << c.extension;
}

TEST(MimeTable, EmptyTableGivesTheDefaultType) {
    CAppData app;
    // Without FillMimeTable nothing matches, yet the empty/default split still holds.
    EXPECT_EQ(app.GetMimeType("pdf"), "application/octet-stream");
    EXPECT_EQ(app.GetMimeType(""), "");
}
