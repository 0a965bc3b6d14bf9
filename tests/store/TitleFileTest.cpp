// The title file's one module: its names, its writer, and every reader of what the writer wrote.

#include "store/TitleFile.h"

#include "titles/TitleStoreFixture.h"

using namespace tarvex;

namespace {

using Lines = std::vector<QByteArray>;

Lines splitCrlf(const QByteArray& content)
{
    Lines lines;
    for (const QByteArray& line : content.split('\n'))
        lines.push_back(line.endsWith('\r') ? line.chopped(1) : line);
    if (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

class TitleFileTest : public DataFolderTest
{
};

} // namespace

TEST_F(TitleFileTest, NamesComeOnlyFromSlotNumbersAndIds)
{
    EXPECT_EQ(titleFilePath(dataDir, 12), dataDir + "DISC12.txt");
    EXPECT_EQ(titleFilePath(dataDir, 400), dataDir + "DISC400.txt");
    EXPECT_EQ(setAsideFilePath(dataDir, 1), dataDir + "DISC1.tmp");
    EXPECT_EQ(setAsideFilePathOf(titleFilePath(dataDir, 1)), setAsideFilePath(dataDir, 1));
    EXPECT_EQ(stashFilePath(dataDir, "0B025603"), dataDir + "t0b025603._xt");
    for (int bad : {0, -1, 401, 32767})
        EXPECT_TRUE(titleFilePath(dataDir, bad).isEmpty()) << bad;
    for (const char* bad : {"../x", "", "0b02560", "0b025603/"})
        EXPECT_TRUE(stashFilePath(dataDir, bad).isEmpty()) << bad;
}

TEST_F(TitleFileTest, LayoutsOfTheWriters)
{
    DiscTitleFile cdFile{"0B025603", 12, false, 1, 2, 0, "Caf\xE9 Songs", {"One", ""}, " "};
    EXPECT_EQ(titleFileContent(cdFile, NumberForm::Printed), kSlot12);

    DiscTitleFile dvd{"070c2238", 3, true, 0, 0, 2, "Film", {"Main", "Extras\tcut"}, "Cast"};
    EXPECT_EQ(titleFileContent(dvd, NumberForm::Plain),
              crlf({"DISC ID =", "070c2238", "DISC NO =", "3", "MAX DIR =", "2", "Disc Title =", "Film",
                    "Title Title =", "Main", "Extras cut", "Artist =", "Cast"}));
}

// What the writer writes, each reader reads back: values stand by their place, so a disc
// title, a track title or an artist that reads like a key (in any case) is that value.
TEST_F(TitleFileTest, WhatTheWriterWritesEveryReaderReadsBack)
{
    struct Case {
        const char* name;
        DiscTitleFile file;
        NumberForm form;
        std::optional<QByteArray> editTitle;   // the Edit tab's disc title
        QByteArray listTitle;                  // the lists' disc title
        Lines titles;                          // the titles every reader takes
    };
    const Lines two{"One", "Two"};
    // The disc-text loaders' files: what came, and no more.
    DiscTitleFile textNoDiscTitle{"0b025603", 8, false, 1, 2, 0, "", two, "Me"};
    textNoDiscTitle.hasDiscTitle = false;
    const DiscTitleFile dvdText{"070c2238", 6, true, 0, 0, 2, "Film", two, "Me"};
    const Case cases[] = {
        {"a CD", {"0B025603", 12, false, 3, 4, 0, "Songs", two, "Me"}, NumberForm::Printed, "Songs", "Songs", two},
        {"a DVD", {"070c2238", 3, true, 0, 0, 2, "Film", two, "Me"}, NumberForm::Printed, "Film", "Film", two},
        {"a CD-TEXT file without a disc title", textNoDiscTitle, NumberForm::Plain, std::nullopt, "", two},
        {"a DVD text file", dvdText, NumberForm::Plain, "Film", "Film", two},
        {"an empty disc title", {"0b025603", 5, false, 1, 2, 0, "", two, "Me"}, NumberForm::Plain, "", "", two},
        {"a disc title that is a key", {"0b025603", 5, false, 1, 2, 0, "MAX DIR =", two, "Me"}, NumberForm::Printed,
         "MAX DIR =", "MAX DIR =", two},
        {"a disc title that is the title key", {"0b025603", 5, false, 1, 2, 0, "Track Title =", two, "Me"},
         NumberForm::Printed, "Track Title =", "Track Title =", two},
        {"track titles that are keys in any case",
         {"0b025603", 5, false, 1, 6, 0, "Songs", {"Artist =", "MAX TNO =", "artist =", "Media =", "MEDIA =", "x"}, "Me"},
         NumberForm::Printed, "Songs", "Songs", {"Artist =", "MAX TNO =", "artist =", "Media =", "MEDIA =", "x"}},
        {"a DVD title that is the CD's title key",
         {"070c2238", 3, true, 0, 0, 2, "Film", {"Track Title =", "Disc Title ="}, "Me"}, NumberForm::Plain, "Film",
         "Film", {"Track Title =", "Disc Title ="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TitleFileParse lines(splitCrlf(titleFileContent(c.file, c.form)));
        const int first = c.file.dvd ? 1 : c.file.minTno;
        const int last = c.file.dvd ? c.file.titleCount : c.file.maxTno;

        EXPECT_EQ(titleFileId(lines), c.file.discId.toLower());
        EXPECT_TRUE(titleFileCarriesId(lines, c.file.discId.toLower()));
        EXPECT_EQ(titleFileDiscTitle(lines), c.listTitle);

        const TitleFileForEdit edit = titleFileForEdit(lines);
        EXPECT_EQ(edit.dvd, c.file.dvd);
        EXPECT_EQ(edit.minTno, first);
        EXPECT_EQ(edit.maxTno, last);
        EXPECT_EQ(edit.discTitle, c.editTitle);
        EXPECT_EQ(edit.titles, c.titles);
        EXPECT_EQ(edit.artist, QByteArray("Me"));

        const TitleFileForUpload upload = titleFileForUpload(lines);
        EXPECT_EQ(upload.discNo, c.file.discNo);
        EXPECT_EQ(upload.media, std::nullopt);
        EXPECT_EQ(upload.dvd, c.file.dvd);
        EXPECT_EQ(upload.firstItem, first);
        EXPECT_EQ(upload.lastItem, last);
        EXPECT_EQ(upload.discTitle, c.listTitle);
        EXPECT_EQ(upload.tracks, c.titles);
        EXPECT_EQ(upload.artist, "Me");

        // The Control tab and the program panel show the tracks of a CD; a DVD's file gives
        // them none, and the lists keep the range 1 to 1.
        const TitleFileForLists lists = titleFileForLists(lines, 99);
        const TitleFileForProgram program = titleFileForProgram(lines);
        EXPECT_EQ(lists.discTitle, c.listTitle);
        EXPECT_EQ(lists.artist, QByteArray("Me"));
        if (c.file.dvd) {
            EXPECT_EQ(lists.maxTno, 1);
            EXPECT_EQ(lists.titles, Lines{});
            EXPECT_EQ(program.titles, std::nullopt);
            continue;
        }
        EXPECT_EQ(lists.minTno, first);
        EXPECT_EQ(lists.maxTno, last);
        EXPECT_EQ(lists.titles, c.titles);
        EXPECT_EQ(program.maxTno, last);
        EXPECT_EQ(program.titles, c.titles);
    }
}

TEST_F(TitleFileTest, AFileEndingAfterItsDiscTitleKeyHasAnEmptyTitleAndNoTracks)
{
    const TitleFileParse lines(
        Lines{"DISC ID =", "0b025603", "DISC NO =", "4", "MIN TNO =", "1", "MAX TNO =", "2", "Disc Title ="});
    EXPECT_EQ(titleFileDiscTitle(lines), QByteArray());
    EXPECT_EQ(titleFileForEdit(lines).discTitle, std::nullopt);
    EXPECT_EQ(titleFileForUpload(lines).discTitle, std::nullopt);
    EXPECT_EQ(titleFileForLists(lines, 99).titles, Lines{});
    EXPECT_EQ(titleFileForProgram(lines).titles, std::nullopt);

    // From the slot's file; no file or no key leaves the caller's own title.
    put("DISC4.txt", crlf({"DISC NO =", "4", "Disc Title ="}));
    put("DISC5.txt", crlf({"DISC NO =", "5", "Track Title =", "One"}));
    EXPECT_EQ(titleFileDiscTitle(dataDir, 4), QByteArray());
    EXPECT_EQ(titleFileDiscTitle(dataDir, 5), std::nullopt);
    EXPECT_EQ(titleFileDiscTitle(dataDir, 6), std::nullopt);
}

// A disc-text read writes only what came; when a value it holds reads like a key, that
// short form would read back otherwise, so the file is written whole (the missing values
// empty) and every value comes back. An artist that reads like a key comes back too.
TEST_F(TitleFileTest, AShortFormThatWouldReadBackOtherwiseIsWrittenWhole)
{
    using Ending = DiscTitleFile::Ending;
    DiscTitleFile text{"0b025603", 8, false, 1, 2, 0, "", {"Track Title =", "Two"}, "Artist ="};
    text.hasDiscTitle = false;
    for (const Ending ending : {Ending::Whole, Ending::KeyOnly, Ending::None}) {
        SCOPED_TRACE(int(ending));
        text.ending = ending;
        const QByteArray content = titleFileContent(text, NumberForm::Plain);
        const TitleFileParse parse(splitCrlf(content));
        EXPECT_TRUE(parse.byPlace()) << content.constData();
        const TitleFileForEdit edit = titleFileForEdit(parse);
        EXPECT_EQ(edit.discTitle, QByteArray(""));
        EXPECT_EQ(edit.titles, (Lines{"Track Title =", "Two"}));
        EXPECT_EQ(edit.artist, ending == Ending::Whole ? QByteArray("Artist =") : QByteArray(""));
        EXPECT_EQ(titleFileForUpload(parse).tracks, (Lines{"Track Title =", "Two"}));
    }
    // Without a key-like value the short form stays as it was.
    text.titles = {"One", "Two"};
    text.ending = Ending::KeyOnly;
    EXPECT_EQ(titleFileContent(text, NumberForm::Plain),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "8", "MIN TNO =", "1", "MAX TNO =", "2", "Disc Title =",
                    "Track Title =", "One", "Two", "Artist ="}));
    // A read that stopped before the last tracks: written whole, the tracks that sent no
    // title have empty lines, and the key-like title still comes back.
    DiscTitleFile cut{"0b025603", 8, false, 1, 3, 0, "", {"Artist ="}, ""};
    cut.ending = Ending::KeyOnly;
    const TitleFileParse parse(splitCrlf(titleFileContent(cut, NumberForm::Plain)));
    EXPECT_TRUE(parse.byPlace());
    EXPECT_EQ(titleFileForEdit(parse).titles, (Lines{"Artist =", "", ""}));
    EXPECT_EQ(titleFileForEdit(parse).artist, QByteArray(""));
    EXPECT_EQ(titleFileForUpload(parse).tracks, (Lines{"Artist =", "", ""}));
    // The same with the whole form's artist: fewer titles than the range never read by keys.
    cut.ending = Ending::Whole;
    cut.artist = "Me";
    const TitleFileParse whole(splitCrlf(titleFileContent(cut, NumberForm::Plain)));
    EXPECT_TRUE(whole.byPlace());
    EXPECT_EQ(titleFileForEdit(whole).titles, (Lines{"Artist =", "", ""}));
    EXPECT_EQ(titleFileForEdit(whole).artist, QByteArray("Me"));
    EXPECT_TRUE(titleFileReadsBack(titleFileAsWritten(cut), titleFileContent(cut, NumberForm::Plain)));
}

// Where the file cannot carry a value (more title lines than the range counts with a title
// that reads like a key, or a value longer than a line keeps) the writer is told so; a
// title as long as an edit box takes is kept whole.
TEST_F(TitleFileTest, TheWriterIsToldWhatTheFileCannotCarry)
{
    DiscTitleFile file{"0b025603", 5, false, 1, 2, 0, "Songs", {"One", "Artist =", "Three"}, "Me"};
    QString error;
    EXPECT_FALSE(titleFileReadsBack(file, titleFileContent(file, NumberForm::Printed), &error));
    EXPECT_TRUE(error.contains("Artist =")) << error.toStdString();
    file.titles = {"One", "Two", "Three"};
    EXPECT_TRUE(titleFileReadsBack(file, titleFileContent(file, NumberForm::Printed)));

    file.maxTno = 3;
    file.titles = {QByteArray(32767, 'a'), QByteArray(5000, 'b'), "c"};
    put("DISC5.txt", titleFileContent(file, NumberForm::Printed));
    const auto read = readTitleFile(path("DISC5.txt"));
    ASSERT_TRUE(read);
    EXPECT_EQ(titleFileForEdit(*read).titles, file.titles);
    file.titles[0] = QByteArray(kTitleFileMaxLine + 1, 'a');
    EXPECT_FALSE(titleFileReadsBack(file, titleFileContent(file, NumberForm::Printed)));
}

// A file of an earlier version, or one cut short, is read by its keys as before: a range
// that counts other than its lines is no layout.
TEST_F(TitleFileTest, AFileNotLaidOutWholeIsReadByItsKeys)
{
    const TitleFileParse lines(Lines{"DISC ID =", "0b025603", "DISC NO =", "4", "MIN TNO =", " 1 ", "MAX TNO =",
                                     " 3 ", "Disc Title =", "T", "Track Title =", "a", "b", "Artist =", "Z"});
    EXPECT_FALSE(lines.byPlace());
    EXPECT_EQ(titleFileForEdit(lines).titles, (Lines{"a", "b"}));
    EXPECT_EQ(titleFileForEdit(lines).artist, QByteArray("Z"));
}
