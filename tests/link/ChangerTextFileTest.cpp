// The one writer and the one reader of the file a read of the changer's titles leaves.

#include "link/ChangerTextFile.h"

#include "platform/LineFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

using namespace tarvex;

namespace {

// One record as the title read writes it: header, text, media kind, user file, music type.
QByteArray record(const QByteArray& header, const QByteArray& text)
{
    return (header.isEmpty() ? QByteArray() : header + "\r\n") + text + "\r\n32\r\n0\r\n5\r\n";
}

using Track = std::pair<int, QByteArray>;

struct ChangerTextFileTest : DataFolderTest {};

TEST_F(ChangerTextFileTest, RecordsAreReadByTheirHeadersAndATitleIsNeverAHeader)
{
    put("texttmp.txt", record("##7", "Disc") + record("#1", "#2") + record("", "#3") + record("#3", "Early")
                           + record("#2", "Two") + record("#3", "Three") + record("###7", "Artist")
                           + record("###8", "Other artist") + record("#x", "Not a header"));
    const auto text = ChangerTextFile::takeFile(path("texttmp.txt"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(exists("texttmp.txt"));
    EXPECT_EQ(text->find(ChangerText::Kind::DiscTitle, 7), QByteArray("Disc"));
    EXPECT_EQ(text->find(ChangerText::Kind::DiscTitle, 8), std::nullopt);
    EXPECT_EQ(text->find(ChangerText::Kind::Artist, 8), QByteArray("Other artist"));
    EXPECT_EQ(text->find(ChangerText::Kind::Artist), QByteArray("Artist"));
    // Track 1's title "#2" and the headerless "#3" are texts; every track comes in track
    // order whatever the order of its records, the last record of a track standing for it.
    EXPECT_EQ(text->tracks(1), (std::vector<Track>{{1, "#2"}, {2, "Two"}, {3, "Three"}}));
    EXPECT_EQ(text->tracks(0), (std::vector<Track>{{1, "#2"}, {2, "Two"}, {3, "Three"}}));
    EXPECT_EQ(text->tracks(3), (std::vector<Track>{{3, "Three"}}));
}

TEST_F(ChangerTextFileTest, AFileLeftByAnEarlierReadNeverStandsForThisOne)
{
    put("texttmp.txt", record("##7", "Stale"));
    {
        ChangerTextFile file(path("texttmp.txt"));
        EXPECT_FALSE(exists("texttmp.txt"));
        // The read got nothing: no file, no titles.
        EXPECT_EQ(file.take(), std::nullopt);
        put("texttmp.txt", record("##7", "Fresh"));
        const auto text = file.take();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->find(ChangerText::Kind::DiscTitle, 7), QByteArray("Fresh"));
        // A read whose file was never taken leaves nothing behind either.
        put("texttmp.txt", record("##7", "Untaken"));
    }
    EXPECT_FALSE(exists("texttmp.txt"));
}

TEST_F(ChangerTextFileTest, WhatTheWriterWritesTheReaderReadsBack)
{
    using Kind = ChangerText::Kind;
    const std::vector<ChangerText::FileRecord> written{{Kind::DiscTitle, 7, "Disc", 32, 0, 5},
                                                       {std::nullopt, 0, "No kind", 1, 2, 3},
                                                       {Kind::Track, 2, "##9", 33, 1, 2},
                                                       {Kind::Artist, 7, "Art\tist", 32, 0, 0}};
    // A read cut short: a record without its attributes, a header on the last line.
    put("texttmp.txt", ChangerText::content(written) + "##3\r\nThree\r\n#4\r\n");

    const auto lines = readLines(path("texttmp.txt"));
    ASSERT_TRUE(lines);
    const std::vector<ChangerText::Entry> entries = ChangerText::entries(*lines);
    const std::vector<std::tuple<Kind, int, std::vector<QByteArray>>> expected{
        {Kind::DiscTitle, 7, {"Disc", "32", "0", "5"}},
        {Kind::Track, 2, {"##9", "33", "1", "2"}}, // a title that reads like a header is a text
        {Kind::Artist, 7, {"Art ist", "32", "0", "0"}}, // a control byte is a blank
        {Kind::DiscTitle, 3, {"Three", "#4"}}, // the lines after a header stand as they are
        {Kind::Track, 4, {}}};
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].kind, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].number, std::get<1>(expected[i]));
        EXPECT_EQ(entries[i].lines, std::get<2>(expected[i]));
    }

    // The records with a text are the file's titles.
    const auto text = ChangerTextFile::takeFile(path("texttmp.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->records.size(), 4u);
    EXPECT_EQ(text->find(Kind::DiscTitle, 3), QByteArray("Three"));
    EXPECT_EQ(text->find(Kind::Track, 4), std::nullopt);
    EXPECT_EQ(text->tracks(2), (std::vector<Track>{{2, "##9"}}));
}

} // namespace
