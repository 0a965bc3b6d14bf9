// The one reader of the file a read of one disc's titles leaves.

#include "link/ChangerTextFile.h"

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
    // Track 1's title "#2" and the headerless "#3" are texts; "#3" out of turn is passed over.
    EXPECT_EQ(text->tracksInTurn(1), (std::vector<Track>{{1, "#2"}, {2, "Two"}, {3, "Three"}}));
    EXPECT_EQ(text->tracksInTurn(0), std::vector<Track>{});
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

} // namespace
