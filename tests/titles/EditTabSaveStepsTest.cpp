// The Edit tab's save at the model's level, without widgets: the PC's files first, then the
// changer's permission and the upload of the changer side, with a changer that records
// the title frames it would send.

#include "titles/EditTabSave.h"

#include "platform/AtomicFile.h"
#include "support/RecordingLinkUi.h"
#include "support/ReplaceSteps.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"

#include "TitleStoreFixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

using namespace tarvex;
using namespace tarvex::test;

namespace {

using Frame = EditTabSave::TitleFrame;
using Result = EditTabSave::Result;
using Side = EditTabModel::Side;

class RecordingChanger : public EditTabSave::Changer
{
public:
    bool grants = true;
    bool uploads = true;
    std::vector<Frame> permits;
    std::vector<std::pair<Frame, EditTitles>> sent;
    std::function<void()> atPermit;

    bool permit(const Frame& frame) override
    {
        permits.push_back(frame);
        if (atPermit)
            atPermit();
        return grants;
    }
    bool upload(const Frame& frame, const EditTitles& titles) override
    {
        sent.emplace_back(frame, titles);
        return uploads;
    }
};

class EditTabSaveSteps : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        freshFiles();
    }
    // Disc 12's block and disc list line as a load left them, no title file.
    void freshFiles()
    {
        for (const char* name : {"discdata.txt", "tempdisc.txt", "DISC12.txt"})
            QFile::remove(path(name));
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, kTwoTracks, 1, 2, 0, 0, 0x20));
        put("tempdisc.txt", crlf({"[ 12] Old title", "32", "0", "0", "1", "2"}));
    }

    // Disc 12 loaded with both sides filled; the changer side as the load read it.
    void load(bool changerSideRead)
    {
        model.startLoad(12);
        model.EditDiscId = id;
        model.EditMaxTno = 2;
        model.trackRows = {{"1", "PC one", "Memory one"}, {"2", "PC two", kLong}};
        model.pc = {"PC disc title", "PC artist"};
        model.changer = {QString::fromLatin1(kLong), "Memory artist"};
        model.userFile = 9;
        model.musicType = 5;
        model.userFileKnown = true;
        model.musicTypeKnown = true;
        model.changerSideRead = changerSideRead;
        model.finishLoad();
        model.markChanged();
    }

    const DiscIdRecord id = idOf(12, {11, 2, 86, 3});
    // 25 characters; the changer keeps 20.
    static constexpr char kLong[] = "Twenty-five characters!!";
    EditTabModel model;
    RecordingLinkUi ui;
    RecordingChanger changer;
};

TEST_F(EditTabSaveSteps, ThePcFilesFirstThenThePermissionThenOnlyWhatTheChangerSideShows)
{
    enum Link { Offline, Online, Refused, UploadFails };
    struct Case {
        const char* name;
        Link link;
        bool read;
        bool filled;
        Result result;
        bool sends;
    } cases[] = {
        {"read, sent", Online, true, false, Result::Saved, true},
        {"offline: the files are the save", Offline, true, false, Result::Saved, false},
        {"failed read: the changer keeps its titles", Online, false, false, Result::ChangerSideKept, false},
        {"failed read, then filled by the user", Online, false, true, Result::Saved, true},
        {"refused", Refused, true, false, Result::ChangerFailed, false},
        {"upload failed", UploadFails, true, false, Result::ChangerFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshFiles();
        model = EditTabModel{};
        changer = RecordingChanger{};
        load(c.read);
        if (c.filled)
            model.changerSideEdited();
        changer.grants = c.link != Refused;
        changer.uploads = c.link != UploadFails;
        std::optional<QByteArray> titleFileAtPermit;
        changer.atPermit = [&] { titleFileAtPermit = get("DISC12.txt"); };

        EditTabSave save(model, {1, dataDir, 12}, ui, c.link == Offline ? nullptr : &changer);
        QString error;
        EXPECT_EQ(save.save(&error), c.result) << qPrintable(error);

        // The PC's files are written in every case, before the changer is asked.
        EXPECT_TRUE(get("DISC12.txt").contains("PC disc title\r\nTrack Title =\r\nPC one\r\nPC two\r\n"));
        EXPECT_TRUE(get("tempdisc.txt").startsWith("[ 12] PC disc title\r\n"));
        EXPECT_TRUE(get("discdata.txt").contains("UFILE_12\r\n 9 \r\nMTYPE_12\r\n 5 \r\n"));
        if (titleFileAtPermit) {
            EXPECT_EQ(*titleFileAtPermit, get("DISC12.txt"));
        }

        const bool asks = c.link != Offline && c.result != Result::ChangerSideKept;
        EXPECT_EQ(changer.permits, (asks ? std::vector<Frame>{{.unit = 1, .discNo = 12, .itemTotal = 2, .musicType = 5, .userFile = 9}} : std::vector<Frame>{}));
        ASSERT_EQ(changer.sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(changer.sent[0].first, (Frame{.unit = 1, .discNo = 12, .firstItem = 1, .itemTotal = 2, .musicType = 5, .userFile = 9}));
            const EditTitles& t = changer.sent[0].second;
            EXPECT_EQ(t.discTitle, QByteArray(kLong).left(20));
            EXPECT_EQ(t.trackTitles, (std::vector<std::optional<QByteArray>>{"Memory one", QByteArray(kLong).left(20)}));
            EXPECT_EQ(t.artist, "Memory artist");
        }
    }
}

TEST_F(EditTabSaveSteps, ATitleFileNotWrittenEndsTheSaveBeforeTheChanger)
{
    load(true);
    // The slot's title file cannot be replaced.
    ASSERT_TRUE(QDir(dataDir).mkdir("DISC12.txt"));
    EditTabSave save(model, {1, dataDir, 12}, ui, &changer);
    QString error;
    EXPECT_EQ(save.save(&error), Result::FileNotWritten);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(changer.permits.empty());
    EXPECT_TRUE(changer.sent.empty());
}

// The three files are written before any is replaced; the title file goes first, and the
// others only once it is in place.
TEST_F(EditTabSaveSteps, TheDiscListAndDataFollowTheTitleFileOrStayAsTheyWere)
{
    load(true);
    const QByteArray list = get("tempdisc.txt");
    const QByteArray data = get("discdata.txt");
    EditTabSave save(model, {1, dataDir, 12}, ui, &changer);
    QStringList seen;
    save.titlesWritten = [&](const QString& p, const QString& target) {
        seen << p << target << QString::fromLatin1(get("tempdisc.txt"));
    };
    // The title file's rename fails: a folder took its place after its content was written.
    detail::beforeReplaceRename = [](const QString& temp) {
        if (temp.contains("DISC12.txt"))
            QDir().mkdir(QFileInfo(temp).path() + "/DISC12.txt");
    };
    QString error;
    EXPECT_EQ(save.save(&error), Result::FileNotWritten);
    detail::beforeReplaceRename = nullptr;
    EXPECT_TRUE(error.contains("DISC12.txt")) << qPrintable(error);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(get("tempdisc.txt"), list);
    EXPECT_EQ(get("discdata.txt"), data);
    EXPECT_EQ(QDir(dataDir).entryList(QDir::Files | QDir::Hidden), (QStringList{"discdata.txt", "tempdisc.txt"}));
    EXPECT_TRUE(changer.permits.empty());

    // Then it goes: the title file in place (the disc list not yet), then the others.
    ASSERT_TRUE(QDir(dataDir).rmdir("DISC12.txt"));
    EXPECT_EQ(save.save(&error), Result::Saved) << qPrintable(error);
    EXPECT_EQ(seen, (QStringList{path("DISC12.txt"), path("DISC12.txt"), QString::fromLatin1(list)}));
    EXPECT_TRUE(get("DISC12.txt").contains("PC disc title"));
    EXPECT_TRUE(get("tempdisc.txt").contains("[ 12] PC disc title\r\n"));
    EXPECT_NE(get("discdata.txt"), data);
    EXPECT_EQ(QDir(dataDir).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"DISC12.txt", "discdata.txt", "tempdisc.txt"}));
}

// What the save reports done outlasts a power cut: the data folder is synced after the last
// of its renames and before the changer is asked; a folder that cannot be synced fails the
// save, and the changer is not asked.
TEST_F(EditTabSaveSteps, TheFolderIsSyncedAfterTheRenamesBeforeTheSaveGoesOn)
{
    const QString folder = QDir::cleanPath(dataDir);
    for (const int syncFailure : {0, EIO}) {
        SCOPED_TRACE(syncFailure);
        freshFiles();
        model = EditTabModel{};
        changer = RecordingChanger{};
        load(true);
        test::ReplaceSteps record;
        record.syncFailure = syncFailure;
        changer.atPermit = [&] { record.steps << "permit"; };
        EditTabSave save(model, {1, dataDir, 12}, ui, &changer);
        QString error;
        const Result result = save.save(&error);
        QStringList steps{"rename DISC12.txt", "rename discdata.txt", "rename tempdisc.txt", "sync " + folder};
        if (syncFailure == 0) {
            EXPECT_EQ(result, Result::Saved) << qPrintable(error);
            steps << "permit";
        } else {
            EXPECT_EQ(result, Result::FileNotWritten);
            EXPECT_EQ(error, "Cannot write " + folder + ": the disk reported an error.");
        }
        EXPECT_EQ(record.steps, steps);
    }
}

TEST_F(EditTabSaveSteps, WithoutAnIdTheTitlesGoToTheSetAsideFileAndTheRangeFollowsTheRows)
{
    load(true);
    model.EditDiscId = DiscIdRecord{};
    model.EditDiscId.value(1) = 12;
    model.slotAtLoad = id;
    model.trackRows.push_back({"3", "PC three", {}});
    put("DISC12.txt", "another disc's file");
    EditTabSave save(model, {1, dataDir, 12}, ui, &changer);
    EXPECT_EQ(save.save(), Result::Saved);
    EXPECT_EQ(get("DISC12.txt"), "another disc's file");
    EXPECT_TRUE(get("DISC12.tmp").contains("PC three"));
    EXPECT_EQ(model.EditMinTno, 1);
    EXPECT_EQ(model.EditMaxTno, 3);
    EXPECT_EQ(changer.permits, (std::vector<Frame>{{.unit = 1, .discNo = 12, .itemTotal = 3, .musicType = 5, .userFile = 9}}));
}

} // namespace
