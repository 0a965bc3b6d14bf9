// Read ALL DISCS in the whole main window, against the simulated changer on simulated time.

#include "titles/AllDiscRead.h"

#include "link/FrameCodec.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SerialPort.h"
#include "sim/SimFrames.h"
#include "store/DataFiles.h"
#include "support/FileSizeLimit.h"
#include "support/DataFolder.h"
#include "support/ProgramRig.h"
#include "support/RequestRegisters.h"
#include "support/QtPrinters.h"
#include "titles/AllReadPanel.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/TitleFiles.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr uint8_t kPlayFrame = 0x0B;
const QByteArray kFromCddb = "From CDDB";
const QStringList kWorkFiles = {"AllReadList.tmp", "weblist.tmp", "loopfl.tmp"};

QByteArray bytesOrEmpty(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the program's own boxes showed: "caption: text" for the error and information
// boxes, the highest value each progress box reached by its caption.
struct BoxLog {
    QStringList messages;
    std::map<QString, int> progressMaximum;
    std::map<QString, int> progressReached;
    std::map<QString, int> progressOpened;
};

// The program started with a disc in the player and its first presentation done. Boxes
// are answered: a question with `answer` (6 YES, else closed, which answers NO), every
// other box closed at once; the progress box of the run calls `onRunProgress` with its
// value.
struct StartedProgram : ProgramRig {
    // Without a changer (linked false) the window is not loaded: the program runs offline.
    explicit StartedProgram(int current = 21, bool linked = true)
    {
        window->ui().boxes().onBoxOpened = [this](QDialog* box) { answerBox(box); };
        if (linked) {
            changer.model.setCurrentDisc(current);
            window->Form_Load();
            started = runUntil([&] { return window->stMain()->isVisible(); }, 10 * 60 * 1000)
                      && runUntil([&] { return panels->controlTab().state().ShownDiscNo == current; }, 60 * 1000);
        } else {
            shared.TarminalState = TARMINAL_OFFLINE;
            shared.MaxDiscNo = 200;
            shared.DataDir = config.settings.DataDir;
            started = true;
        }
        // What start-up showed, asked and wrote for the disc in the player is not the run's.
        boxes = {};
        cddb.calls.clear();
        QFile::remove(dataPath("discdata.txt"));
        config.settings.AlwaysWebSearch = 1;
        cddb.answer.status = CddbQueryAnswer::OneMatch;
        cddb.answer.match.title = kFromCddb;
        cddb.answer.match.discId = "01020304";
    }

    void answerBox(QDialog* box)
    {
        const QString caption = box->windowTitle();
        if (box->objectName() == "dlgProg") {
            auto* bar = box->findChild<QProgressBar*>("PbAction");
            ++boxes.progressOpened[caption];
            boxes.progressMaximum[caption] = bar->maximum();
            QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, caption](int v) {
                int& reached = boxes.progressReached[caption];
                reached = std::max(reached, v);
                if (caption == messageText(353) && onRunProgress)
                    onRunProgress(v);
            });
            progressBox = box;
            return;
        }
        const char* label = box->objectName() == "frmInfo" ? "lbInfomation" : "lbError";
        boxes.messages << caption + ": " + box->findChild<QLabel*>(label)->text();
        QPointer<QDialog> open(box);
        sim.scheduleMs(1, [this, open] {
            if (!open)
                return;
            auto* yes = open->findChild<QPushButton*>("cmdYES");
            if (answer == 6 && yes && yes->isVisible())
                yes->click();
            else
                open->close();
        });
    }

    AllDiscRead& run() { return panels->allDiscRead(); }
    QListWidget* list() { return run().picAllRead()->lstAllRead; }

    // Opens the panel and ticks only these discs.
    void tick(const std::vector<int>& discs)
    {
        run().mnuAllRead_Click();
        run().cmdAllClear_Click();
        for (int i = 0; i < list()->count(); ++i) {
            const auto n = allReadItemDiscNo(toCp1252(list()->item(i)->text()));
            if (n && std::find(discs.begin(), discs.end(), *n) != discs.end())
                list()->item(i)->setCheckState(Qt::Checked);
        }
    }

    // The discs the changer was asked to load, in order.
    std::vector<int> discsPlayed(qint64 fromMs = 0) const
    {
        std::vector<int> out;
        for (const sim::WireEntry& e : changer.peer.wire()) {
            if (e.fromPc && e.atMs >= fromMs && sim::byteAt(e.unit, 1) == sim::kSTX
                && sim::byteAt(e.unit, 2) == kPlayFrame)
                out.push_back(sim::byteAt(e.unit, 6) + 256 * sim::byteAt(e.unit, 7));
        }
        return out;
    }
    // When the changer was last asked to load disc n; -1 when never.
    qint64 playedAt(int n) const
    {
        qint64 at = -1;
        for (const sim::WireEntry& e : changer.peer.wire()) {
            if (e.fromPc && sim::byteAt(e.unit, 1) == sim::kSTX && sim::byteAt(e.unit, 2) == kPlayFrame
                && sim::byteAt(e.unit, 6) + 256 * sim::byteAt(e.unit, 7) == n)
                at = e.atMs;
        }
        return at;
    }

    QString dataPath(const QString& name) const { return shared.DataDir + name; }
    QByteArray titleFile(int n) const { return bytesOrEmpty(titleFilePath(shared.DataDir, n)); }
    bool lookedUp(int n) const { return titleFile(n).contains("Disc Title =\r\n" + kFromCddb + "\r\n"); }
    // The disc numbers of the blocks of the disc data file, in file order.
    std::vector<int> blockOrder() const
    {
        std::vector<int> out;
        for (const QByteArray& line : splitLines(bytesOrEmpty(dataPath("discdata.txt"))))
            if (line.startsWith("_!_"))
                out.push_back(line.mid(3).toInt());
        return out;
    }
    struct Block {
        DiscIdRecord id;
        TocTable toc;
        int16_t minTno = -1;
        int16_t maxTno = -1;
        int16_t kind = -1;
    };
    Block block(int n) const
    {
        Block b;
        b.id.value(1) = int16_t(n);
        Get_DISCDATA_Record(dataPath("discdata.txt"), b.id, b.toc, b.minTno, b.maxTno, b.kind);
        return b;
    }
    // The line after key in disc n's block.
    QByteArray blockValue(int n, const QByteArray& key) const
    {
        const auto lines = splitLines(bytesOrEmpty(dataPath("discdata.txt")));
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == key + QByteArray::number(n))
                return lines[i + 1];
        return "<none>";
    }
    bool workFilesLeft() const
    {
        for (const QString& name : kWorkFiles)
            if (QFile::exists(dataPath(name)))
                return true;
        return false;
    }

    bool started = false;
    int answer = 6;
    BoxLog boxes;
    QPointer<QDialog> progressBox;
    std::function<void(int value)> onRunProgress;
};

// Writes an old block for each disc as an earlier run would have left it.
void writeOldBlocks(const QString& dataDir, const std::vector<int>& discs)
{
    for (int n : discs) {
        DiscIdRecord id;
        id.value(1) = int16_t(n);
        id.value(2) = 0x11;
        TocTable toc;
        toc.rows = {{40, 0, 0}, {0, 2, 0}};
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, toc, 1, 1, 0, 0, 0x20));
    }
}

// ---- The items of the panel's list -----------------------------------------------------

TEST(AllReadItems, OnlineItemsComeFromTheHiddenListAndOfflineItemsFromTheDiscDataFile)
{
    EXPECT_EQ(allReadOnlineItem("Blue_@_[  7]32"), "  7 Blue");
    EXPECT_EQ(allReadOnlineItem("a_@_b_@_[123]16"), "123 a_@_b");
    EXPECT_EQ(allReadOnlineItem("[ 45]"), " 45 ");

    struct Case {
        QByteArray item;
        std::optional<int> disc;
    };
    for (const Case& c : {Case{"  7 Blue", 7}, Case{"007Blue ", 7}, Case{"123 * NO TITLE *", 123},
                          Case{"400", 400}, Case{"401x", std::nullopt}, Case{"000", std::nullopt},
                          Case{"ab7", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(allReadItemDiscNo(c.item), c.disc) << c.item.constData();

    QTemporaryDir dir;
    const QString dataDir = dir.path() + "/";
    EXPECT_TRUE(allReadOfflineItems(dataDir).empty()); // no disc data file
    writeOldBlocks(dataDir, {7, 8, 9, 12});
    putFile(dataDir + "discdata.txt", bytesOrEmpty(dataDir + "discdata.txt") + "_!_999\r\n_!_x\r\n");
    putFile(titleFilePath(dataDir, 7), crlf({"DISC NO =", "7", "Disc Title =", "Blue", "Track Title =", "a"}));
    putFile(titleFilePath(dataDir, 8), crlf({"DISC NO =", "8", "Disc Title =", "Track Title =", "a"}));
    putFile(titleFilePath(dataDir, 12), crlf({"DISC NO =", "12", "MAX DIR =", "1", "Disc Title =", "Title Title ="}));
    EXPECT_EQ(allReadOfflineItems(dataDir),
              (std::vector<QByteArray>{"007Blue ", "008 * NO TITLE *", "009 * NO TITLE *", "012 * NO TITLE *"}));
}

// ---- The panel ---------------------------------------------------------------------------

TEST(AllReadPanel, OpensOverTheTabsWithEveryDiscTickedAndTheDiscInThePlayerCurrent)
{
    StartedProgram rig(123);
    ASSERT_TRUE(rig.started);
    frmOrn& w = *rig.window;
    ASSERT_TRUE(w.mnuAllRead()->isEnabled());
    w.mnuAllRead()->trigger();

    AllReadPanel* panel = rig.run().picAllRead();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(w.stMain()->isVisible());
    EXPECT_EQ(panel->parentWidget(), w.picOrn());
    EXPECT_EQ(panel->x(), (w.picOrn()->width() - panel->width()) / 2);
    EXPECT_EQ(panel->lbAllRead0->text(),
              messageText(350) + "\n" + messageText(351) + "\n" + messageText(352));
    EXPECT_EQ(panel->lbAllRead1->text(), messageText(461));
    EXPECT_EQ(panel->lbReadAllDiscs->text(), "Read ALL DISCS");

    QListWidget* list = rig.list();
    ASSERT_EQ(list->count(), 400);
    EXPECT_EQ(list->item(0)->text(), "  1 Album 1");
    EXPECT_EQ(list->item(9)->text(), " 10 * NO DISC *");
    for (int i = 0; i < list->count(); ++i)
        ASSERT_EQ(list->item(i)->checkState(), Qt::Checked) << i;
    EXPECT_EQ(list->currentItem()->text(), "123 Film 123");
    EXPECT_EQ(rig.run().tickedDiscs().size(), 400u);

    // Select Clear: nothing ticked, the Control tab's disc list position current.
    rig.panels->controlTab().cmbDTTL()->setCurrentIndex(41);
    panel->cmdAllClear->click();
    EXPECT_TRUE(rig.run().tickedDiscs().empty());
    EXPECT_EQ(list->currentRow(), 41);

    panel->cmdAllStop->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(w.stMain()->isVisible());

    // Before the disc list has been read from the changer the list is filled, not shown.
    rig.panels->discList().DiscListLoaded = false;
    w.mnuAllRead()->trigger();
    EXPECT_EQ(list->count(), 400);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(w.stMain()->isVisible());
}


TEST(AllReadPanel, WithoutAChangerListsTheDiscsOfTheDiscDataFile)
{
    StartedProgram rig(0, false);
    AllReadPanel* panel = rig.run().picAllRead();
    rig.run().mnuAllRead_Click();
    EXPECT_EQ(rig.list()->count(), 0); // no disc data file: an empty list, still shown
    EXPECT_FALSE(panel->isHidden());

    writeOldBlocks(rig.shared.DataDir, {7, 12});
    putFile(titleFilePath(rig.shared.DataDir, 7), crlf({"Disc Title =", "Blue", "Track Title ="}));
    rig.run().mnuAllRead_Click();
    ASSERT_EQ(rig.list()->count(), 2);
    EXPECT_EQ(rig.list()->item(0)->text(), "007Blue ");
    EXPECT_EQ(rig.list()->item(1)->text(), "012 * NO TITLE *");
    EXPECT_EQ(rig.run().tickedDiscs(), (std::vector<int>{7, 12}));
}

// The offline list, the block reader and the run find a disc's block by one rule: "_!_012"
// names no disc (no key of disc 12 matches it), and of two blocks of disc 7 the first counts.
TEST(AllReadPanel, TheOfflineListTheBlockReaderAndTheRunAgree)
{
    StartedProgram rig(0, false);
    const QString dataDir = rig.shared.DataDir;
    writeOldBlocks(dataDir, {12, 7});
    QByteArray data = bytesOrEmpty(dataDir + "discdata.txt");
    data.replace("_!_12\r\n", "_!_012\r\n");
    const QByteArray block7 = data.mid(data.indexOf("_!_7\r\n"));
    putFile(dataDir + "discdata.txt", data + QByteArray(block7).replace("DISCID7\r\n17\r\n", "DISCID7\r\n34\r\n"));
    ASSERT_TRUE(bytesOrEmpty(dataDir + "discdata.txt").contains("DISCID7\r\n34\r\n"));

    rig.run().mnuAllRead_Click();
    ASSERT_EQ(rig.list()->count(), 1);
    EXPECT_EQ(rig.list()->item(0)->text(), "007 * NO TITLE *");
    EXPECT_EQ(rig.block(12).id.value(1), 0);
    EXPECT_EQ(rig.block(7).id.value(1), 7);
    EXPECT_EQ(rig.block(7).id.value(2), 0x11);

    rig.config.settings.AlwaysWebSearch = 1;
    rig.run().cmdAllGo_Click();
    EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 1);
    EXPECT_TRUE(rig.lookedUp(7));
    EXPECT_TRUE(rig.titleFile(7).startsWith("DISC ID =\r\n11000000\r\n")) << rig.titleFile(7).left(40).constData();
}

// ---- The run -------------------------------------------------------------------------------

TEST(AllDiscRead, ADiscThatNeverBecomesReadyIsSkippedAndTheOthersAreReadAndLookedUp)
{
    StartedProgram rig(21);
    ASSERT_TRUE(rig.started);
    sim::SlotDatabase& db = rig.changer.model.database;
    db.slot(1) = sim::Slot::audioCd(12);
    db.slot(1).userFile = 0x05;
    db.slot(1).musicType = 3;
    db.slot(2) = sim::Slot::audioCd(3);
    db.slot(2).neverReady = true;
    db.slot(3) = sim::Slot::audioCd(5);
    const QString dataDir = rig.shared.DataDir;
    writeOldBlocks(dataDir, {1, 2, 3});
    const QByteArray oldBlock2 = rig.blockValue(2, "MINMAXTNO_") + rig.blockValue(2, "INFO_");
    rig.tick({1, 2, 3});
    const qint64 start = rig.sim.nowMs();
    // While it runs: the tabs and the panel hidden, the menus off, the Edit tab's actions held.
    frmOrn& w = *rig.window;
    QStringList during;
    rig.onRunProgress = [&](int) {
        during << QString("%1%2%3%4%5%6%7").arg(w.stMain()->isVisible()).arg(rig.run().picAllRead()->isVisible())
                      .arg(w.mnuAllRead()->isEnabled()).arg(w.mnuopt()->isEnabled())
                      .arg(w.mnuCDDB2()->menuAction()->isEnabled()).arg(w.mnuHelp()->isEnabled())
                      .arg(rig.shared.FormBusy && rig.shared.AllReadContinue);
    };

    rig.run().picAllRead()->cmdAllGo->click();

    EXPECT_EQ(during, QStringList({"0000001", "0000001", "0000001"}));
    EXPECT_TRUE(w.stMain()->isVisible());
    EXPECT_TRUE(w.mnuAllRead()->isEnabled() && w.mnuopt()->isEnabled() && w.mnuHelp()->isEnabled());

    EXPECT_EQ(rig.discsPlayed(start), (std::vector<int>{1, 2, 3}));
    const qint64 waited = rig.playedAt(3) - rig.playedAt(2);
    EXPECT_GE(waited, 180000);
    EXPECT_LT(waited, 185000);
    // Discs 1 and 3 have new blocks at the end; disc 2's old block stays as it was.
    EXPECT_EQ(rig.blockOrder(), (std::vector<int>{2, 1, 3}));
    const auto b1 = rig.block(1);
    EXPECT_EQ(b1.id.value(1), 1);
    EXPECT_EQ(b1.kind, 0x20);
    EXPECT_EQ(b1.maxTno, 12);
    EXPECT_EQ(b1.toc.rowCount(), 13);
    EXPECT_EQ(rig.blockValue(1, "UFILE_"), "5");
    EXPECT_EQ(rig.blockValue(1, "MTYPE_"), "3");
    EXPECT_EQ(rig.block(3).maxTno, 5);
    EXPECT_EQ(rig.blockValue(2, "MINMAXTNO_") + rig.blockValue(2, "INFO_"), oldBlock2);

    // Both read discs are looked up, whatever the order of the blocks.
    EXPECT_TRUE(rig.lookedUp(1));
    EXPECT_TRUE(rig.lookedUp(3));
    EXPECT_FALSE(QFile::exists(titleFilePath(dataDir, 2)));
    EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 2);
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << qPrintable(rig.boxes.messages.join('\n'));
    EXPECT_EQ(rig.boxes.progressMaximum[messageText(353)], 3);
    EXPECT_EQ(rig.boxes.progressReached[messageText(353)], 3);
    EXPECT_EQ(rig.boxes.progressMaximum[messageText(448)], 2);
    EXPECT_EQ(rig.boxes.progressReached[messageText(448)], 2);

    EXPECT_FALSE(rig.workFilesLeft());
    EXPECT_FALSE(rig.shared.AllReadContinue);
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_TRUE(rig.shared.ModeChangePending);
    EXPECT_EQ(rig.panels->controlTab().state().ShownDiscNo, 4);
}

TEST(AllDiscRead, CancelOrAChangerModeChangeEndsTheRunBeforeItsNextStep)
{
    struct Case {
        const char* name;
        bool modeChange;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"mode change", true}}) {
        SCOPED_TRACE(c.name);
        StartedProgram rig(21);
        ASSERT_TRUE(rig.started);
        frmOrn& w = *rig.window;
        rig.tick({1, 2, 4, 5, 6});
        rig.onRunProgress = [&](int value) {
            if (value != 3)
                return;
            // Inside the load of the third disc.
            rig.sim.scheduleMs(500, [&] {
                if (c.modeChange) {
                    rig.changer.model.setChangerMode(2);
                    rig.changer.peer.sendModeReport();
                } else if (rig.progressBox) {
                    rig.progressBox->findChild<QPushButton*>("cmdCancel")->click();
                }
            });
        };
        const qint64 start = rig.sim.nowMs();
        rig.run().cmdAllGo_Click();

        EXPECT_EQ(rig.discsPlayed(start), (std::vector<int>{1, 2, 4}));
        EXPECT_EQ(rig.blockOrder(), (std::vector<int>{1, 2}));
        EXPECT_EQ(rig.boxes.messages,
                  QStringList{"ALL DISC READ: " + messageText(355) + "\n" + messageText(356)});
        EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
        EXPECT_EQ(rig.boxes.progressOpened.count(messageText(448)), 0u);
        EXPECT_FALSE(rig.workFilesLeft());
        EXPECT_FALSE(rig.shared.AllReadContinue);
        EXPECT_FALSE(rig.shared.FormBusy);
        EXPECT_TRUE(rig.shared.ModeChangePending);
        EXPECT_TRUE(w.stMain()->isVisible());
        EXPECT_TRUE(w.mnuopt()->isEnabled());
        EXPECT_TRUE(w.mnuHelp()->isEnabled());
        EXPECT_TRUE(w.mnuCDDB2()->menuAction()->isEnabled());

        // The next tick reads the disc list again; with PC control the disc in the player
        // is presented anew on the Control tab, without it the Edit tab is shown.
        PanelState& state = rig.panels->controlTab().state();
        EXPECT_EQ(state.ShownDiscNo, rig.shared.status.CurDiscNo + 1);
        ASSERT_TRUE(rig.runUntil([&] { return !rig.shared.ModeChangePending; }, 10 * 60 * 1000, 10));
        if (c.modeChange) {
            EXPECT_EQ(w.stMain()->currentIndex(), 0);
            EXPECT_FALSE(w.mnuAllRead()->isEnabled());
        } else {
            ASSERT_TRUE(rig.runUntil([&] { return state.ShownDiscNo == rig.shared.status.CurDiscNo; }, 60 * 1000));
            EXPECT_EQ(state.ShownDiscNo, 4);
            EXPECT_EQ(w.stMain()->currentIndex(), 1);
            EXPECT_TRUE(w.mnuAllRead()->isEnabled());
            EXPECT_TRUE(rig.panels->controlTab().tab().txtDTTL->text().startsWith("[  4] "));
        }
    }
}

TEST(AllDiscRead, EachDiscStartsAfreshAndADiscWithTextTakesItsTitlesFromIt)
{
    StartedProgram rig(1);
    ASSERT_TRUE(rig.started);
    sim::SlotDatabase& db = rig.changer.model.database;
    db.slot(1) = sim::Slot::audioCd(12);
    db.slot(2) = sim::Slot::mp3("00000002", 150);
    db.slot(2).musicType = 4;
    db.slot(3) = sim::Slot::audioCd(2);
    db.slot(3).media = 0xA0;
    db.slot(3).discText = {"Blue", {{1, "One"}, {2, "Two"}}, "Me", 0};
    db.slot(4) = sim::Slot::dvd("12345678", {7, 9});
    db.discTextReads = 1;
    rig.tick({1, 2, 3, 4});
    // The last exchange before the run failed; disc 1, ready in the player, is read all the same.
    test::RequestRegisters::commResult(rig.shared) = 255;
    const qint64 start = rig.sim.nowMs();

    rig.run().cmdAllGo_Click();

    EXPECT_EQ(rig.discsPlayed(start), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(rig.blockOrder(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(rig.block(1).maxTno, 12);
    // The MP3 disc's range is its own, not the CD's before it.
    const auto mp3 = rig.block(2);
    EXPECT_EQ(mp3.kind, 0x22);
    EXPECT_EQ(mp3.minTno, 1);
    EXPECT_EQ(mp3.maxTno, 1);
    EXPECT_EQ(mp3.id.value(5), 2);
    EXPECT_EQ(rig.blockValue(2, "MTYPE_"), "4");
    EXPECT_EQ(rig.block(3).kind, 0xA0);
    const auto dvd = rig.block(4);
    EXPECT_EQ(dvd.kind, 0x11);
    EXPECT_EQ(dvd.maxTno, 7);

    EXPECT_EQ(rig.titleFile(3), crlf({"DISC ID =", qPrintable(discIdTextLower(rig.block(3).id)), "DISC NO =", "3",
                                      "MIN TNO =", "1", "MAX TNO =", "2", "Disc Title =", "Blue", "Track Title =",
                                      "One", "Two", "Artist =", "Me"}));
    // Only the CD without text is looked up.
    EXPECT_TRUE(rig.lookedUp(1));
    EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 1);
    EXPECT_EQ(rig.boxes.progressReached[messageText(448)], 2);
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << qPrintable(rig.boxes.messages.join('\n'));
}

TEST(AllDiscRead, RepeatedRunsKeepTheTitlesOfEachDiscsOwnFileAndFillTheOthers)
{
    StartedProgram rig(21);
    ASSERT_TRUE(rig.started);
    sim::SlotDatabase& db = rig.changer.model.database;
    const sim::Slot::OwnText text = {"From text", {{1, "T1"}, {2, "T2"}}, "Text artist", 0};
    // 1 and 3: CDs without text; 2 and 4: CDs with text; 5: a CD in a slot whose file
    // holds another disc's titles.
    for (int n = 1; n <= 5; ++n) {
        db.slot(n) = sim::Slot::audioCd(n + 1);
        if (n % 2 == 0) {
            db.slot(n) = sim::Slot::audioCd(2);
            db.slot(n).media = 0xA0;
            db.slot(n).discText = text;
        }
    }
    db.discTextReads = 1000;
    const QString dataDir = rig.shared.DataDir;

    // The discs' ids as a first reading finds them; the user then writes the titles of 1 and 2.
    rig.config.settings.NoWebSearch = 1;
    rig.tick({1, 2, 3, 4, 5});
    rig.run().cmdAllGo_Click();
    for (int n = 1; n <= 5; ++n)
        QFile::remove(titleFilePath(dataDir, n));
    std::map<int, QByteArray> users;
    for (int n : {1, 2}) {
        DiscTitleFile file;
        file.discId = discIdText(rig.block(n).id); // upper case, as the Edit tab saves
        ASSERT_EQ(file.discId.size(), 8);
        file.discNo = n;
        file.maxTno = n + 1;
        file.discTitle = "Mine " + QByteArray::number(n);
        file.titles = {"my first", "my second"};
        file.artist = "Me";
        users[n] = titleFileContent(file, NumberForm::Printed);
        putFile(titleFilePath(dataDir, n), users[n]);
    }
    const QByteArray other = crlf({"DISC ID =", "deadbeef", "DISC NO =", "5", "Disc Title =", "Other disc"});
    putFile(titleFilePath(dataDir, 5), other);
    rig.config.settings.NoWebSearch = 0;
    rig.cddb.calls.clear();

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        rig.tick({1, 2, 3, 4, 5});
        rig.run().cmdAllGo_Click();
        rig.runUntil([] { return false; }, 20000); // the idle tick and the presentation go on between runs

        EXPECT_EQ(rig.titleFile(1), users[1]);
        EXPECT_EQ(rig.titleFile(2), users[2]);
        // The others got titles in the first run and keep them.
        EXPECT_TRUE(rig.lookedUp(3));
        EXPECT_TRUE(rig.titleFile(4).contains("Disc Title =\r\nFrom text\r\n"));
        EXPECT_TRUE(rig.lookedUp(5));
        EXPECT_EQ(bytesOrEmpty(stashFilePath(dataDir, "deadbeef")), other);
        // Only the two discs without titles of their own were ever looked up.
        EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 2);
        EXPECT_TRUE(rig.boxes.messages.isEmpty()) << qPrintable(rig.boxes.messages.join('\n'));
    }
}

TEST(AllDiscRead, ADiscWhoseTitlesWaitInTheStashGetsThemBackInsteadOfALookup)
{
    StartedProgram rig(0, false);
    const QString dataDir = rig.shared.DataDir;
    writeOldBlocks(dataDir, {4});
    const QByteArray id = discIdTextLower(rig.block(4).id);
    // Disc 4 was in slot 9 once; its titles were stashed when another disc took that slot.
    const QByteArray mine = crlf({"DISC ID =", id.constData(), "DISC NO =", "9", "Disc Title =", "Mine"});
    putFile(stashFilePath(dataDir, id), mine);
    rig.run().mnuAllRead_Click();
    rig.run().cmdAllGo_Click();
    EXPECT_EQ(rig.titleFile(4), crlf({"DISC ID =", id.constData(), "DISC NO =", "4", "Disc Title =", "Mine"}));
    EXPECT_FALSE(QFile::exists(stashFilePath(dataDir, id)));
    EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
}

TEST(AllDiscRead, TheStandaloneSimulatorsDiscsWithTextFillTheirTitleFiles)
{
    StartedProgram rig(21);
    ASSERT_TRUE(rig.started);
    rig.changer.model.database = sim::SlotDatabase::sampleWithDiscText();
    rig.config.settings.NoWebSearch = 1;
    rig.tick({2, 4, 6});
    rig.run().cmdAllGo_Click();
    EXPECT_TRUE(rig.titleFile(2).contains("Disc Title =\r\nText Album 2\r\nTrack Title =\r\nText Album 2 track 1\r\n"));
    EXPECT_TRUE(rig.titleFile(4).contains("Text Album 4 track 12\r\nArtist =\r\nText Artist 4\r\n"));
    EXPECT_TRUE(rig.titleFile(6).contains("Disc Title =\r\nText Film 6\r\nTitle Title =\r\nMain feature\r\n"));
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << qPrintable(rig.boxes.messages.join('\n'));
}

TEST(AllDiscRead, ARequestWaitsForTheLineUntilTheChangersReportHasEnded)
{
    struct Case {
        const char* name;
        int heldMs;
        bool disc1Read;
    };
    for (const Case& c : {Case{"the report ends", 300, true}, Case{"the line stays taken", 15000, false}}) {
        SCOPED_TRACE(c.name);
        StartedProgram rig(21);
        ASSERT_TRUE(rig.started);
        rig.tick({1, 2});
        // Right as the report that disc 1 is ready has been decoded, another report of the
        // changer holds the line a while.
        qint64 takenAt = -1;
        const auto check = [&] {
            const ChangerStatus& st = rig.shared.status;
            if (takenAt < 0 && st.CurDiscNo == 1 && st.DiscReady == 1 && rig.shared.TarminalState == TARMINAL_FREE) {
                takenAt = rig.sim.nowMs();
                rig.shared.TarminalState = TARMINAL_READ;
                rig.sim.scheduleMs(c.heldMs, [&] { rig.shared.TarminalState = TARMINAL_FREE; });
            }
        };
        // The decoder runs from the port's receive event, or from the pump for a unit it
        // could not take at once.
        SerialPort& port = rig.window->link().serialPort();
        port.onReceive = [check, received = port.onReceive] {
            received();
            check();
        };
        Timer& pump = rig.window->link().TmWait;
        pump.onTick = [check, decode = pump.onTick] {
            decode();
            check();
        };

        rig.run().cmdAllGo_Click();

        ASSERT_GE(takenAt, 0);
        // The first request after the line came free: the disc id read, or the next play.
        qint64 next = -1;
        for (const sim::WireEntry& e : rig.changer.peer.wire()) {
            if (e.fromPc && e.atMs > takenAt && sim::byteAt(e.unit, 1) == sim::kSTX) {
                next = e.atMs;
                EXPECT_EQ(sim::byteAt(e.unit, 2), c.disc1Read ? Command_Frame : kPlayFrame);
                break;
            }
        }
        EXPECT_GE(next - takenAt, std::min(c.heldMs, AllDiscRead::LineWaitMs));
        const std::vector<int> blocks = c.disc1Read ? std::vector<int>{1, 2} : std::vector<int>{2};
        EXPECT_EQ(rig.blockOrder(), blocks);
    }
}

TEST(AllDiscRead, TheWebStageFollowsTheSettingsAndTheAnswer)
{
    struct Case {
        const char* name;
        int noWeb;
        int alwaysWeb;
        int answer;
        bool asked;
        bool lookups;
    };
    const Case cases[] = {
        {"no web search", 1, 1, 6, false, false},
        {"always", 0, 1, 7, false, true},
        {"asked, Yes", 0, 0, 6, true, true},
        {"asked, No", 0, 0, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a changer the run is the web stage over the disc data file's blocks.
        StartedProgram rig(0, false);
        rig.config.settings.NoWebSearch = int16_t(c.noWeb);
        rig.config.settings.AlwaysWebSearch = int16_t(c.alwaysWeb);
        rig.answer = c.answer;
        const QString dataDir = rig.shared.DataDir;
        writeOldBlocks(dataDir, {4, 8});
        DiscIdRecord id;
        id.value(1) = 5;
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, {}, 1, 3, 0, 0, 0x11)); // a DVD
        id.value(1) = 6;
        TocTable toc;
        toc.rows = {{40, 0, 0}, {0, 2, 0}};
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, toc, 1, 1, 0, 0, 0xA0)); // a CD with text
        id.value(1) = 7;
        ASSERT_TRUE(Write_DISCDATA(dataDir, id, toc, 1, 1, 0, 0, 0x20));
        // Disc 7's block loses its table of contents: incomplete, passed over.
        QByteArray data = bytesOrEmpty(dataDir + "discdata.txt");
        data.replace("TOC_7\r\nTRACK1 = |40|0|0\r\nTRACK2 = |0|2|0\r\n", "TOC_7\r\n");
        putFile(dataDir + "discdata.txt", data);
        writeOldBlocks(dataDir, {8}); // moves to the end
        rig.run().mnuAllRead_Click();
        ASSERT_EQ(rig.run().tickedDiscs(), (std::vector<int>{4, 5, 6, 7, 8}));

        rig.run().cmdAllGo_Click();

        EXPECT_EQ(rig.boxes.messages.contains(messageText(324).left(20) + ": " + messageText(326)), c.asked);
        EXPECT_EQ(rig.boxes.messages.size(), c.asked ? 1 : 0) << qPrintable(rig.boxes.messages.join('\n'));
        EXPECT_EQ(rig.lookedUp(4), c.lookups);
        EXPECT_EQ(rig.lookedUp(8), c.lookups);
        EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), c.lookups ? 2 : 0);
        EXPECT_EQ(rig.boxes.progressMaximum[messageText(448)], c.lookups ? 3 : 0);
        EXPECT_EQ(rig.boxes.progressOpened.count(messageText(353)), 0u);
        EXPECT_FALSE(rig.workFilesLeft());
        EXPECT_FALSE(rig.shared.AllReadContinue);
        EXPECT_FALSE(rig.shared.FormBusy);
    }
}

// With the server down, every lookup would wait out its time-out: the stage asks once,
// after the first failure, whether to go on; No ends it and says how many discs were not
// looked up.
TEST(AllDiscRead, AServerThatFailsIsAskedAboutOnce)
{
    for (const int answer : {7, 6}) {
        SCOPED_TRACE(answer == 6 ? "Yes" : "No");
        StartedProgram rig(0, false);
        std::vector<int> discs;
        for (int n = 1; n <= 20; ++n)
            discs.push_back(n);
        writeOldBlocks(rig.shared.DataDir, discs);
        rig.cddb.answer = {};
        rig.cddb.answer.error = "The CDDB server did not answer.";
        rig.answer = answer;
        rig.shared.AllReadContinue = true;
        rig.run().Web_search_ALL_DISC(rig.shared.place(), discs);
        const QStringList asked = rig.boxes.messages.filter("Look the other 19 discs up all the same?");
        EXPECT_EQ(asked.size(), 1) << qPrintable(rig.boxes.messages.join('\n'));
        EXPECT_EQ(rig.boxes.messages.filter("all the same?").size(), 1);
        EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), answer == 6 ? 20 : 1);
        EXPECT_EQ(rig.boxes.messages.filter("20 discs were not looked up.").size(), answer == 6 ? 0 : 1)
            << qPrintable(rig.boxes.messages.join('\n'));
        EXPECT_EQ(rig.boxes.messages.filter(messageText(360)).size(), answer == 6 ? 20 : 1);
        for (const int n : discs)
            EXPECT_FALSE(rig.lookedUp(n));
    }
}

TEST(AllDiscRead, DiscsWhoseTitlesAreKeptAreNeitherLookedUpNorCountedAsMissed)
{
    StartedProgram rig(0, false);
    const QString dataDir = rig.shared.DataDir;
    std::vector<int> discs;
    for (int n = 1; n <= 20; ++n)
        discs.push_back(n);
    writeOldBlocks(dataDir, discs);
    // Discs 19 and 20 hold the titles their user wrote.
    std::map<int, QByteArray> users;
    for (const int n : {19, 20}) {
        const QByteArray id = discIdTextLower(rig.block(n).id);
        users[n] = crlf({"DISC ID =", id.constData(), "DISC NO =", QByteArray::number(n).constData(),
                         "Disc Title =", "Mine"});
        putFile(titleFilePath(dataDir, n), users[n]);
    }
    rig.cddb.answer = {};
    rig.cddb.answer.error = "The CDDB server did not answer.";
    rig.answer = 7;
    rig.shared.AllReadContinue = true;
    rig.run().Web_search_ALL_DISC(rig.shared.place(), discs);
    EXPECT_EQ(rig.boxes.messages.filter("Look the other 17 discs up all the same?").size(), 1)
        << qPrintable(rig.boxes.messages.join('\n'));
    EXPECT_EQ(rig.boxes.messages.filter("18 discs were not looked up.").size(), 1)
        << qPrintable(rig.boxes.messages.join('\n'));
    EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 1);
    for (const auto& [n, bytes] : users)
        EXPECT_EQ(rig.titleFile(n), bytes) << n;
}

TEST(AllDiscRead, TheWebStageFindsEachDiscsBlockWhereverItStands)
{
    StartedProgram rig(0, false);
    writeOldBlocks(rig.shared.DataDir, {4, 6, 8});
    rig.shared.AllReadContinue = true;
    rig.run().Web_search_ALL_DISC(rig.shared.place(), {8, 6, 4});
    EXPECT_TRUE(rig.lookedUp(8));
    EXPECT_TRUE(rig.lookedUp(6));
    EXPECT_TRUE(rig.lookedUp(4));
    EXPECT_EQ(rig.boxes.progressReached[messageText(448)], 3);
}

// The standalone simulator's discs, CDs and DVDs: no box comes during the run nor in the
// minute after it, and the presentation of each DVD shows the chapters of its current
// title from the changer's title memory (numbered from 1), without a box.
TEST(AllDiscRead, AfterARunOfCdsAndDvdsNoBoxComesAndEachDvdShowsItsChapters)
{
    StartedProgram rig(21);
    ASSERT_TRUE(rig.started);
    sim::SlotDatabase& db = rig.changer.model.database;
    db = sim::SlotDatabase::sampleWithDiscText();
    rig.config.settings.NoWebSearch = 1;
    rig.tick({1, 2, 3, 4, 6, 13, 23});
    rig.run().cmdAllGo_Click();
    rig.sim.runForMs(60 * 1000);
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << qPrintable(rig.boxes.messages.join('\n'));
    for (const int n : {3, 13, 23}) {
        SCOPED_TRACE(n);
        QFile::remove(titleFilePath(rig.shared.DataDir, n));
        rig.changer.model.setCurrentDisc(n);
        rig.changer.peer.sendStatusReport();
        ASSERT_TRUE(rig.runUntil([&] { return rig.panels->controlTab().state().ShownDiscNo == n; }, 60 * 1000, 10));
        rig.sim.runForMs(1000);
        const ListCombo* tracks = rig.panels->controlTab().tab().cmbTTTL;
        ASSERT_EQ(tracks->count(), db.slot(n).chapters.front());
        EXPECT_EQ(tracks->item(0), "[  1] * NO TITLE *");
    }
    EXPECT_TRUE(rig.boxes.messages.isEmpty()) << qPrintable(rig.boxes.messages.join('\n'));
}

TEST(AllDiscRead, ARunOverAllFourHundredSlots)
{
    StartedProgram rig(21);
    ASSERT_TRUE(rig.started);
    rig.config.settings.NoWebSearch = 1;
    // Among the sample's CDs, DVDs, MP3 discs and empty slots: a CD and a DVD with text of
    // their own, and a disc that never becomes ready.
    sim::SlotDatabase& db = rig.changer.model.database;
    db.slot(11).media = 0xA0;
    db.slot(11).discText = {"Own text", {{1, "First"}}, "Singer", 0};
    db.slot(13).media = 0x91;
    db.slot(13).discText = {"Film text", {{1, "A"}, {2, "B"}, {3, "C"}}, "Director", 0};
    db.discTextReads = 100;
    db.slot(399).neverReady = true;
    rig.run().mnuAllRead_Click();
    ASSERT_EQ(rig.run().tickedDiscs().size(), 400u);

    const qint64 simStart = rig.sim.nowMs();
    QElapsedTimer real;
    real.start();
    rig.run().cmdAllGo_Click();
    const qint64 realMs = real.elapsed();
    const qint64 simMs = rig.sim.nowMs() - simStart;
    std::cout << "[ figures  ] Read ALL DISCS over 400 slots: " << simMs / 1000.0 << " s simulated, " << realMs
              << " ms real" << std::endl;
    RecordProperty("simulated_ms", int(simMs));
    RecordProperty("real_ms", int(realMs));

    EXPECT_EQ(rig.boxes.progressMaximum[messageText(353)], 400);
    EXPECT_EQ(rig.boxes.progressReached[messageText(353)], 400);
    std::vector<int> loaded;
    for (int n = 1; n <= sim::SlotDatabase::SlotCount; ++n)
        if (db.slot(n).loaded && !db.slot(n).neverReady)
            loaded.push_back(n);
    EXPECT_EQ(rig.blockOrder(), loaded);
    for (int n : {1, 3, 5, 7, 11, 13, 398}) {
        SCOPED_TRACE(n);
        const auto b = rig.block(n);
        EXPECT_EQ(b.id.value(1), n);
        EXPECT_EQ(b.kind, db.slot(n).media);
        EXPECT_EQ(rig.blockValue(n, "UFILE_"), QByteArray::number(db.slot(n).userFile));
        EXPECT_EQ(rig.blockValue(n, "MTYPE_"), QByteArray::number(db.slot(n).musicType));
    }
    EXPECT_TRUE(rig.titleFile(11).contains("Disc Title =\r\nOwn text\r\nTrack Title =\r\nFirst\r\n"));
    EXPECT_TRUE(rig.titleFile(13).contains("Disc Title =\r\nFilm text\r\nTitle Title =\r\nA\r\nB\r\nC\r\n"));
    // The changer reports the empty slots without a media kind: no id is asked of them
    // and no failure shown; they have no block.
    EXPECT_TRUE(rig.boxes.messages.empty());
    EXPECT_FALSE(rig.workFilesLeft());
    EXPECT_TRUE(rig.shared.ModeChangePending);
}

} // namespace

// The changer reports unit 2 while a run for unit 1 goes on. During the web stage the
// data folder follows the unit, but every lookup's title file and past-lookup entry go
// to unit 1's folder; during the disc stage the run stops before its next disc (the discs
// the changer loads now are another unit's) and says so, with what it read kept in unit
// 1's folder. Unit 2's folder gets none of the run's files.
TEST(AllDiscRead, AReportOfAnotherUnitKeepsTheRunsFilesInItsUnitsFolder)
{
    for (const bool inWebStage : {true, false}) {
        SCOPED_TRACE(inWebStage ? "web stage" : "disc stage");
        StartedProgram rig(21);
        ASSERT_TRUE(rig.started);
        sim::SlotDatabase& db = rig.changer.model.database;
        for (int n : {1, 2, 3})
            db.slot(n) = sim::Slot::audioCd(4);
        const QString dataDir = rig.shared.DataDir;
        const QString data1 = QFileInfo(dataDir + "..").absoluteFilePath() + "/data1/";
        const auto reportUnit2 = [&] {
            rig.changer.model.unit = 2;
            rig.changer.peer.sendStatusReport();
            ASSERT_TRUE(rig.runUntil([&] { return rig.shared.DataDir == data1; }, 5000));
        };
        bool reported = false;
        if (inWebStage) {
            rig.cddb.whileWaiting = [&] {
                if (!std::exchange(reported, true))
                    reportUnit2();
            };
        } else {
            rig.onRunProgress = [&](int value) {
                if (value == 2 && !std::exchange(reported, true))
                    reportUnit2();
            };
        }
        rig.tick({1, 2, 3});
        rig.run().cmdAllGo_Click();

        ASSERT_TRUE(reported);
        EXPECT_EQ(rig.shared.DataDir, data1);
        const auto lookedUpIn = [&](const QString& folder, int n) {
            return bytesOrEmpty(titleFilePath(folder, n)).contains("Disc Title =\r\n" + kFromCddb + "\r\n");
        };
        if (inWebStage) {
            for (int n : {1, 2, 3})
                EXPECT_TRUE(lookedUpIn(dataDir, n)) << n;
            EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 3);
            EXPECT_TRUE(QFile::exists(dataDir + "pastlist.lst"));
        } else {
            // Disc 2 was being read as the report came: it is finished, disc 3 is not asked for.
            const auto played = rig.discsPlayed();
            EXPECT_EQ(std::count(played.begin(), played.end(), 3), 0);
            EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
            EXPECT_TRUE(rig.boxes.messages.filter("READ ALL DISCS stopped").size() == 1)
                << qPrintable(rig.boxes.messages.join('\n'));
        }
        std::vector<int> blocks;
        for (const QByteArray& line : splitLines(bytesOrEmpty(dataDir + "discdata.txt")))
            if (line.startsWith("_!_"))
                blocks.push_back(line.mid(3).toInt());
        EXPECT_EQ(blocks, inWebStage ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 2}));
        const QStringList inData1 = QDir(data1).entryList(QDir::Files);
        EXPECT_TRUE(inData1.filter("DISC").isEmpty()) << qPrintable(inData1.join(' '));
        EXPECT_FALSE(inData1.contains("discdata.txt"));
        EXPECT_FALSE(inData1.contains("pastlist.lst"));
        EXPECT_TRUE(inData1.filter(".tmp").isEmpty()) << qPrintable(inData1.join(' '));
    }
}

// A disc data file that cannot be written (here: a disk that is full) stops the run at the
// first disc, with one box that says why; no disc after it is loaded and no lookup runs.
TEST(AllDiscRead, ADiscDataFileThatCannotBeWrittenStopsTheRunWithOneBox)
{
    StartedProgram rig(21);
    ASSERT_TRUE(rig.started);
    sim::SlotDatabase& db = rig.changer.model.database;
    for (int n : {1, 2, 3})
        db.slot(n) = sim::Slot::audioCd(4);
    rig.tick({1, 2, 3});
    const qint64 start = rig.sim.nowMs();
    {
        const FileSizeLimit full(16);
        rig.run().picAllRead()->cmdAllGo->click();
    }
    EXPECT_EQ(rig.discsPlayed(start), (std::vector<int>{1}));
    ASSERT_EQ(rig.boxes.messages.size(), 1) << qPrintable(rig.boxes.messages.join('\n'));
    EXPECT_TRUE(rig.boxes.messages[0].contains("no space left")) << qPrintable(rig.boxes.messages[0]);
    EXPECT_TRUE(rig.boxes.messages[0].contains("stopped")) << qPrintable(rig.boxes.messages[0]);
    EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
    EXPECT_FALSE(rig.shared.AllReadContinue);
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_TRUE(rig.window->stMain()->isVisible());
}
