// A change of data folder brings the whole Control tab to the new folder: its disc lists,
// the disc presented, its track titles and its artist; nothing of the old folder stays.

#include "frame/FrmOptions.h"
#include "panel/ControlTab.h"
#include "store/DiscIdText.h"
#include "store/TitleFile.h"
#include "titles/DiscId.h"
#include "support/ProgramRig.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kDisc = 9;

// The program started, disc 9 of unit 1 in the player and presented from the title file of
// unit 1's folder.
struct PresentedNine : ProgramRig {
    PresentedNine()
    {
        changer.model.database.slot(kDisc) = sim::Slot::audioCd(2, "Memory 9", "Memory artist");
        changer.model.setCurrentDisc(kDisc);
        window->Form_Load();
        started = runUntil([&] { return window->stMain()->isVisible(); }, 10 * 60 * 1000);
        if (!started)
            return;
        DiscTitleFile f;
        f.discId = discIdTextLower(idOfSlot());
        f.discNo = kDisc;
        f.minTno = 1;
        f.maxTno = 2;
        f.discTitle = "Old Album 9";
        f.titles = {"Old Nine A", "Old Nine B"};
        f.artist = "Old Artist 9";
        started = writeTitle(titleContent(f));
        // The disc list as a read of the changer leaves it, with the title file's title.
        panels->controlTab().state().ShownDiscNo = 0;
        started = started && runUntil([&] { return panels->controlTab().state().ShownDiscNo == kDisc; }, 60 * 1000)
                  && controlTabText().contains("Old Nine A") && controlTabText().contains("Old Artist 9");
    }
    DiscIdRecord idOfSlot() const
    {
        TocTable toc;
        for (const auto& row : changer.model.database.slot(kDisc).toc)
            toc.rows.push_back({row[0], row[1], row[2]});
        DiscIdRecord id;
        id.value(1) = int16_t(kDisc);
        (void)Make_DISC_ID(toc, id, changer.model.database.slot(kDisc).media);
        return id;
    }
    static QByteArray titleContent(DiscTitleFile f)
    {
        return titleFileContent(f, NumberForm::Printed);
    }
    bool writeTitle(const QByteArray& content)
    {
        // The presentation takes the slot's file only for the disc's own id.
        QFile file(shared.DataDir + "DISC9.txt");
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    // Everything the Control tab shows of discs and titles, one item a line.
    QByteArray controlTabText()
    {
        ControlTab& tab = panels->controlTab().tab();
        QByteArray out = "DISC " + tab.txtDISC->text().toLatin1() + '\n';
        for (const ListCombo* list : {tab.cmbDTTL, tab.cmbTTTL})
            for (int i = 0; i < list->count(); ++i)
                out += list->item(i) + '\n';
        out += "selected " + tab.cmbDTTL->item(tab.cmbDTTL->listIndex()) + '\n';
        out += ControlTab::textOf(tab.txtDTTL) + '\n' + ControlTab::textOf(tab.txtTTTL) + '\n'
               + ControlTab::textOf(tab.txtArtistAUDIO) + '\n';
        return out;
    }
    bool started = false;
};

} // namespace

// The Control tab once the folder changed: disc 9 presented again from the new folder, where
// no title file holds it (the changer's memory gives its titles), and nothing of the old
// folder's album, tracks or artist anywhere.
void expectOnlyTheNewFolder(PresentedNine& rig)
{
    ASSERT_TRUE(rig.runUntil([&] { return !rig.controlTabText().contains("Old Nine A"); }, 60 * 1000))
        << rig.controlTabText().constData();
    ASSERT_TRUE(rig.runUntil([&] { return rig.controlTabText().contains("Memory artist"); }, 60 * 1000))
        << rig.controlTabText().constData();
    const QByteArray shown = rig.controlTabText();
    for (const char* old : {"Old Album 9", "Old Nine A", "Old Nine B", "Old Artist 9"})
        EXPECT_FALSE(shown.contains(old)) << old << "\n" << shown.constData();
    EXPECT_TRUE(shown.startsWith("DISC 9\n")) << shown.constData();
}

// Unit 2 reports with disc 9 in its player: the data folder follows, and the Control tab
// shows disc 9 as unit 2's folder knows it (no titles there: the changer's memory), never
// the old folder's album, tracks or artist.
TEST(FolderChange, AReportOfAnotherUnitBringsTheControlTabToItsFolder)
{
    PresentedNine rig;
    ASSERT_TRUE(rig.started) << rig.controlTabText().constData();
    const QString unit1 = rig.shared.DataDir.text();
    rig.changer.model.unit = 2;
    rig.changer.peer.sendStatusReport();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.DataDirUnit == 2; }, 60 * 1000));
    expectOnlyTheNewFolder(rig);
    EXPECT_NE(rig.shared.DataDir.text(), unit1);
}

// The options dialog's UPDATE with another data folder: the same.
TEST(FolderChange, TheOptionsBringTheControlTabToTheChosenFolder)
{
    PresentedNine rig;
    ASSERT_TRUE(rig.started) << rig.controlTabText().constData();
    const QString other = rig.home.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    frmOptions d(*rig.window);
    d.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.setDltDrivePath(other); }, 5000));
    d.cmdOK_Click();
    ASSERT_EQ(rig.shared.DataDir.text(), other + QLatin1Char('/'));
    expectOnlyTheNewFolder(rig);
}
