// The PC side's sources of a load with a disc data file, at the model's level: which source
// ends in the slot's title file, what goes to a stash, when a lookup runs (recorded).

#include "titles/EditTabSources.h"

#include "frame/Configuration.h"
#include "platform/Messages.h"
#include "support/RecordingLinkUi.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/EditTabModel.h"
#include "titles/EditTabRig.h"
#include "titles/PastList.h"

#include "TitleStoreFixture.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Fixture shared by every test below; each test writes its files into the data folder the base
// class provides and reads them back from there.
class EditTabSourcesTest : public DataFolderTest
{
protected:
    // The disc id every table expects the slot's data block and title file to carry; idText is its
    // lower-case text, used in title-file headers and in stash names.
    const DiscIdRecord id = idOf(12, {11, 2, 86, 3});
    const QByteArray idText = discIdTextLower(id);
};

TEST_F(EditTabSourcesTest, EachArrangementOfFilesGivesItsSource)
{
    // Four title files: this disc's own, one whose header names disc "deadbeef", a stash of this
    // disc saved under disc number 7, and what the fake lookup writes.
    const QByteArray ownFile = titleFile(idText, 12, "PC Title", {"p1", "p2"}, "PC Artist");
    const QByteArray otherFile = titleFile("deadbeef", 12, "Other Disc", {"o1"}, "Other");
    const QByteArray stashed = titleFile(idText, 7, "Stashed", {"s1", "s2"}, "Stash Artist");
    const QByteArray fromCddb = titleFile(idText, 12, "Found", {"F1", "F2"}, "Band");
    // Stash name for this disc, built like "tdeadbeef._xt": "t", the id text, "._xt".
    const QString stash = "t" + QString::fromLatin1(idText) + "._xt";

    // One arrangement of the data folder and settings, with the expected slot file (read as
    // "<missing>" when absent), whether the deadbeef file moved to its stash, how many lookups ran
    // and the first line of each info box.
    struct Row {
        const char* arrangement;
        std::function<void(ConfigSettings&)> arrange;
        QByteArray titleFile; // "<missing>" when none
        bool otherStashed;
        int lookups;
        QStringList infoBoxes;
    };
    // In the stash row the expected file is the stash with its disc number rewritten from 7 to 12,
    // so bringing a stash back also fixes the slot number in its header.
    const std::vector<Row> rows = {
        {"title file with this id", [&](ConfigSettings& c) {
             put("DISC12.txt", ownFile);
             c.AlwaysWebSearch = 1;
         },
         ownFile, false, 0, {}},
        {"another disc's file, a stash of this disc", [&](ConfigSettings&) {
             // No search setting is given, yet the stash exists, so no lookup question is asked
             // and no box appears.
             put("DISC12.txt", otherFile);
             put(stash, stashed);
         },
         titleFile(idText, 12, "Stashed", {"s1", "s2"}, "Stash Artist"), true, 0, {}},
        {"another disc's file, no stash: a lookup", [&](ConfigSettings& c) {
             // Always-search skips the question; the lookup runs once and its written file is what
             // remains in the slot.
             put("DISC12.txt", otherFile);
             c.AlwaysWebSearch = 1;
         },
         fromCddb, true, 1, {}},
        {"another disc's file, no lookup: nothing shown as this disc's", [&](ConfigSettings& c) {
             // Never-search leaves the slot without a title file, but the other disc's file is
             // still moved to its stash first.
             put("DISC12.txt", otherFile);
             c.NoWebSearch = 1;
         },
         "<missing>", true, 0, {}},
        {"another disc's file, the lookup declined", [&](ConfigSettings&) { put("DISC12.txt", otherFile); },
         "<missing>", true, 0, {messageText(325)}},
        {"only a set-aside file", [&](ConfigSettings&) {
             // The set-aside file has a zero id and one track line; the expected file takes the
             // real id from the data block and its range 1 to 2, so track 2 becomes an empty line.
             put("DISC12.tmp", titleFile("00000000", 12, "Set aside", {"a1"}, "Aside"));
         },
         crlf({"DISC ID =", idText.constData(), "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "2",
               "Disc Title =", "Set aside", "Track Title =", "a1", "", "Artist =", "Aside"}),
         false, 0, {}},
        {"nothing, looked up before", [&](ConfigSettings& c) {
             // A past-list entry for this id blocks a repeat lookup even under always-search, and
             // nothing is shown as a message.
             ASSERT_TRUE(Add_Past_List(dataDir, id));
             c.AlwaysWebSearch = 1;
         },
         "<missing>", false, 0, {}},
        {"nothing, never looked up: told, then a lookup", [&](ConfigSettings& c) { c.AlwaysWebSearch = 1; },
         fromCddb, false, 1, {messageText(399)}},
    };
    // Each row starts from an empty folder holding only this disc's data block, so no row sees
    // another's files.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arrangement);
        for (const QString& name : QDir(dataDir).entryList(QDir::Files))
            QFile::remove(path(name));
        // Block for the id with two tracks, range 1 to 2 and kind 0x20; fromDiscData reads its id
        // and range into the model.
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, kTwoTracks, 1, 2, 0, 0, 0x20));
        ConfigSettings settings;
        row.arrange(settings);
        RecordingLinkUi ui;
        // The lookup question (the one Yes/No box) is answered No.
        ui.infoAnswers = {7, 7};
        EditTabModel model;
        // A load of slot 12 must be started before the sources are asked to fill it.
        model.startLoad(12);
        const std::optional<DiscPlace> place = DiscPlace{1, dataDir};
        EditTabSources sources(model, place, settings, ui);
        int lookups = 0;
        // The fake lookup only counts calls and writes fromCddb where a real lookup's result would
        // go.
        sources.lookUp = [&](const TocTable&) {
            ++lookups;
            // The lookup writes what it found into the slot's title file.
            put("DISC12.txt", fromCddb);
            return int16_t(0);
        };
        TocTable toc;
        // True because the block for slot 12 exists; the model then takes the block's id and its
        // last track, 2.
        ASSERT_TRUE(sources.fromDiscData(12, toc));
        EXPECT_EQ(model.EditDiscId, id);
        EXPECT_EQ(model.EditMaxTno, 2);

        EXPECT_EQ(get("DISC12.txt"), row.titleFile);
        EXPECT_EQ(get("tdeadbeef._xt"), row.otherStashed ? otherFile : QByteArray("<missing>"));
        EXPECT_EQ(lookups, row.lookups);
        QStringList infos;
        // Only each box's text up to the first CR is compared, so a row lists just the leading
        // message text.
        for (const RecordingLinkUi::Box& b : ui.of(RecordingLinkUi::Kind::Info))
            infos << b.message.section(QLatin1Char('\r'), 0, 0);
        EXPECT_EQ(infos, row.infoBoxes);
        // No arrangement in the table may end in an error box.
        EXPECT_EQ(ui.count(RecordingLinkUi::Kind::Error), 0);
    }
}

// The data folder holds a block only for another id, so the slot's title file must be left as it
// is.
TEST_F(EditTabSourcesTest, WithoutABlockForTheDiscNothingIsTouched)
{
    DiscIdRecord other = id;
    // Changing one part of the id gives a different disc, so discdata.txt has no block for this
    // test's id.
    other.value(1) = 13;
    ASSERT_TRUE(Write_DISCDATA(dataDir, other, kTwoTracks, 1, 2, 0, 0, 0x20));
    const QByteArray ownFile = titleFile(idText, 12, "PC Title", {"p1", "p2"}, "PC Artist");
    put("DISC12.txt", ownFile);
    ConfigSettings settings;
    settings.AlwaysWebSearch = 1;
    RecordingLinkUi ui;
    EditTabModel model;
    model.startLoad(12);
    const std::optional<DiscPlace> place = DiscPlace{1, dataDir};
    EditTabSources sources(model, place, settings, ui);
    int lookups = 0;
    // The fake returns its running count, so a call would show in the count as well as in the
    // return value.
    sources.lookUp = [&](const TocTable&) { return int16_t(++lookups); };
    TocTable toc;
    // With no matching block the model keeps the 1 to 1 track range the load started with, and one
    // info box (message 397) is the only trace.
    EXPECT_FALSE(sources.fromDiscData(12, toc));
    EXPECT_EQ(model.EditMinTno, 1);
    EXPECT_EQ(model.EditMaxTno, 1);
    EXPECT_EQ(get("DISC12.txt"), ownFile);
    EXPECT_EQ(lookups, 0);
    ASSERT_EQ(ui.count(RecordingLinkUi::Kind::Info), 1);
    EXPECT_TRUE(ui.of(RecordingLinkUi::Kind::Info)[0].message.startsWith(messageText(397)));
}

// Checks which single source textOrLookup picks for each disc kind and search setting, and what it
// returns.
TEST_F(EditTabSourcesTest, ADiscsOwnTextComesBeforeALookupAndOnlyAnAudioCdIsLookedUp)
{
    // Kept means no source ran and the passed value came back unchanged.
    enum Ran { Kept, CdText, DvdText, Lookup };
    struct Row {
        const char* disc;
        int kind;
        int settings; // 0 ask, 1 always, 2 never
        int answer;   // to the question
        bool mp3Kept;
        Ran ran;
        bool asked;
    } rows[] = {
        {"CD with CD-TEXT", 0xA0, 1, 6, false, CdText, false},
        {"CD, always looked up", 0x20, 1, 6, false, Lookup, false},
        {"CD, asked: Yes", 0x20, 0, 6, false, Lookup, true},
        {"CD, asked: No", 0x20, 0, 7, false, Kept, true},
        {"CD, never looked up", 0x20, 2, 6, false, Kept, false},
        {"DVD with text", 0x91, 1, 6, false, DvdText, false},
        {"DVD without text: never a lookup", 0x10, 1, 6, false, Kept, false},
        {"MP3 disc with text, kept on a reload", 0xA2, 1, 6, true, Kept, false},
        {"MP3 disc with text on a load", 0xA2, 1, 6, false, DvdText, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.disc);
        ConfigSettings settings;
        // Row setting 0 leaves both flags off, so the user is asked; answer 6 is taken as Yes and
        // 7 as No, as the row names show.
        settings.AlwaysWebSearch = row.settings == 1;
        settings.NoWebSearch = row.settings == 2;
        RecordingLinkUi ui;
        ui.infoAnswers = {row.answer};
        EditTabModel model;
        model.startLoad(12);
        model.EditDiscId = id;
        model.EditDiscKind = int16_t(row.kind);
        const std::optional<DiscPlace> place = DiscPlace{1, dataDir};
        EditTabSources sources(model, place, settings, ui);
        std::vector<Ran> ran;
        // Each fake records its name, so the order and the number of sources run can be compared.
        sources.cdText = [&] { ran.push_back(CdText); return int16_t(0); };
        sources.dvdText = [&] { ran.push_back(DvdText); return int16_t(0); };
        sources.lookUp = [&](const TocTable&) { ran.push_back(Lookup); return int16_t(0); };
        // A value no source returns, so keeping it proves nothing replaced the titles.
        const int16_t kept = 77;
        const int16_t result = sources.textOrLookup(TocTable{}, kept, row.mp3Kept);
        // At most one source runs for any row; a disc's own text is never followed by a lookup.
        EXPECT_EQ(ran, row.ran == Kept ? std::vector<Ran>{} : std::vector<Ran>{row.ran});
        EXPECT_EQ(result, row.ran == Kept ? kept : 0);
        // A box appears only in the two rows that ask the question.
        EXPECT_EQ(ui.count(RecordingLinkUi::Kind::Info), row.asked ? 1 : 0);
    }
}

// Under never-search neither path looks anything up; the rows differ in the folder's files, the
// disc kind, and player against reload.
TEST_F(EditTabSourcesTest, ThePlayersDiscAndAReloadKeepOtherDiscsTitlesAndWriteTheBlock)
{
    const QByteArray ownFile = titleFile(idText, 12, "PC Title", {"p1", "p2"}, "PC Artist");
    const QByteArray otherFile = titleFile("deadbeef", 12, "Other Disc", {"o1"}, "Other");
    const QByteArray fromText = titleFile(idText, 12, "Text", {"T1", "T2"}, "Text Artist");
    const QString stash = "t" + QString::fromLatin1(idText) + "._xt";
    struct Row {
        const char* road;
        bool reload;
        int kind;
        std::function<void()> arrange;
        bool found;
        QByteArray titleFile;
        bool otherStashed;
        int texts; // runs of the disc's own text
    } rows[] = {
        {"player: a stash of this disc", false, 0xA0, [&] { put(stash, ownFile); }, true, ownFile, false, 0},
        {"player: another disc's file, CD-TEXT", false, 0xA0, [&] { put("DISC12.txt", otherFile); }, true, fromText,
         true, 1},
        {"player: nothing, never looked up", false, 0x20, [] {}, false, "<missing>", false, 0},
        {"reload: a set-aside file", true, 0xA0,
         [&] { put("DISC12.tmp", titleFile("00000000", 12, "PC Title", {"p1", "p2"}, "PC Artist")); }, true,
         crlf({"DISC ID =", idText.constData(), "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "2",
               "Disc Title =", "PC Title", "Track Title =", "p1", "p2", "Artist =", "PC Artist"}),
         false, 0},
        {"reload: this disc's file, never looked up", true, 0x20, [&] { put("DISC12.txt", ownFile); }, true,
         ownFile, false, 0},
        {"reload: another disc's file, never looked up", true, 0x20, [&] { put("DISC12.txt", otherFile); }, false,
         "<missing>", true, 0},
        {"reload: an MP3 disc's own file is kept", true, 0xA2, [&] { put("DISC12.txt", ownFile); }, true, ownFile,
         false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        for (const QString& name : QDir(dataDir).entryList(QDir::Files))
            QFile::remove(path(name));
        row.arrange();
        ConfigSettings settings;
        settings.NoWebSearch = 1;
        RecordingLinkUi ui;
        EditTabModel model;
        model.startLoad(12);
        model.EditDiscId = id;
        model.EditMaxTno = 2;
        model.EditDiscKind = int16_t(row.kind);
        const std::optional<DiscPlace> place = DiscPlace{1, dataDir};
        EditTabSources sources(model, place, settings, ui);
        int texts = 0;
        // CD-TEXT and DVD text share one fake that counts runs and writes fromText into the slot.
        sources.cdText = sources.dvdText = [&] {
            ++texts;
            put("DISC12.txt", fromText);
            return int16_t(0);
        };
        // 9 and 5 are the changer's user-file byte and music type, checked in discdata.txt below.
        const bool found = row.reload ? sources.forAReload(12, kTwoTracks, 9, 5)
                                      : sources.forThePlayersDisc(12, kTwoTracks, 9, 5);
        EXPECT_EQ(found, row.found);
        EXPECT_EQ(get("DISC12.txt"), row.titleFile);
        EXPECT_EQ(get("tdeadbeef._xt"), row.otherStashed ? otherFile : QByteArray("<missing>"));
        EXPECT_EQ(texts, row.texts);
        // The block of the disc as read, with the changer's user-file byte and music type.
        DiscIdRecord block;
        block.value(1) = 12;
        TocTable toc;
        int16_t min = 0, max = 0, kind = 0;
        // Reads the block back from discdata.txt; every row must have written this disc's id, even
        // rows where nothing was found.
        Get_DISCDATA_Record(path("discdata.txt"), block, toc, min, max, kind);
        EXPECT_EQ(block, id);
        EXPECT_TRUE(get("discdata.txt").contains("UFILE_12\r\n9\r\nMTYPE_12\r\n5\r\n"));
    }
}

} // namespace

namespace {

// A set-aside file goes by what its slot held when it was written: converted for this disc
// (over an older title file of it), kept in the stash of another disc, or, written for a
// disc without an id, kept in a file a box names; a file of an earlier version is converted
// only where the slot has no title file.
TEST_F(EditTabSourcesTest, ASetAsideFileGoesToTheDiscItsSlotHeld)
{
    // The set-aside file has a zero id; its disc title "Typed" shows where its titles ended up.
    const QByteArray setAside = titleFile("00000000", 12, "Typed", {"t1"}, "Typist");
    const QByteArray ownFile = titleFile(idText, 12, "PC Title", {"p1", "p2"}, "PC Artist");
    // Signature of the same two-track table and kind written to the block below, so a holder with
    // it matches this disc exactly.
    const QByteArray sig = discSignature(kTwoTracks, 0x20);
    // A different id; its stash is expected as "t01020304._xt".
    const DiscIdRecord other = idOf(12, {1, 2, 3, 4});
    // held is the holder file's content, absent for a file of an earlier version; keptIn is where
    // the typed titles were kept, empty when they became the slot's file.
    struct Row {
        const char* holder;
        std::optional<SetAsideHolder> held;
        bool ownFileThere;
        QByteArray titleOpened; // of the slot's title file
        QString keptIn;         // where the set-aside titles went, else empty
        int boxes;
    };
    const std::vector<Row> rows = {
        {"this disc", SetAsideHolder{id, sig}, true, "Typed", {}, 0},
        {"this disc, told by its id alone", SetAsideHolder{id, {}}, false, "Typed", {}, 0},
        {"another disc", SetAsideHolder{other, {}}, true, "PC Title", "t01020304._xt", 0},
        {"the same id, another table", SetAsideHolder{id, "0badc0de"}, true, "PC Title",
         "t" + QString::fromLatin1(idText) + "_0badc0de._xt", 0},
        {"a disc without an id", SetAsideHolder{}, true, "PC Title", "tnoid1._xt", 1},
        {"an earlier version, a title file there", std::nullopt, true, "PC Title", "DISC12.tmp", 0},
        {"an earlier version, no title file", std::nullopt, false, "Typed", {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.holder);
        for (const QString& name : QDir(dataDir).entryList(QDir::Files))
            QFile::remove(path(name));
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, kTwoTracks, 1, 2, 0, 0, 0x20));
        // Every row has the set-aside file; the holder file and this disc's own title file vary by
        // row.
        put("DISC12.tmp", setAside);
        if (row.held)
            put("DISC12.held", setAsideHolderContent(*row.held));
        if (row.ownFileThere)
            put("DISC12.txt", ownFile);
        ConfigSettings settings;
        settings.NoWebSearch = 1;
        RecordingLinkUi ui;
        EditTabModel model;
        model.startLoad(12);
        const std::optional<DiscPlace> place = DiscPlace{1, dataDir};
        EditTabSources sources(model, place, settings, ui);
        TocTable toc;
        // Whatever happens to the set-aside file, loading from the block still succeeds.
        ASSERT_TRUE(sources.fromDiscData(12, toc));
        const auto read = readTitleFile(path("DISC12.txt"));
        ASSERT_TRUE(read);
        EXPECT_EQ(titleFileForEdit(*read).discTitle, row.titleOpened);
        // In every row the slot's file ends up passing the id check for this disc with the same
        // result.
        EXPECT_EQ(Check_DISC_File_ID(path("DISC12.txt"), id), 5);
        if (!row.keptIn.isEmpty()) {
            EXPECT_TRUE(get(row.keptIn).contains("Typed")) << qPrintable(files().join(' '));
        }
        // Only stashes named from a holder's id are checked for that id; "tnoid1._xt" has none to
        // check.
        if (row.keptIn.startsWith("t0")) {
            EXPECT_EQ(Check_DISC_File_ID(path(row.keptIn), row.held->id), 5);
        }
        // The set-aside file remains only in the earlier-version row where a title file was
        // already there.
        EXPECT_EQ(exists("DISC12.tmp"), row.keptIn == "DISC12.tmp");
        // The holder file is removed in every row, whatever its content.
        EXPECT_FALSE(exists("DISC12.held"));
        EXPECT_EQ(ui.count(RecordingLinkUi::Kind::Info), row.boxes);
        // For a disc without an id the one box names the file the titles were kept in.
        if (row.boxes) {
            EXPECT_TRUE(ui.of(RecordingLinkUi::Kind::Info)[0].message.contains(row.keptIn));
        }
    }
}

} // namespace
