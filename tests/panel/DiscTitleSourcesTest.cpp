// The title sources of the disc in the player as the program wires them: the disc's own
// text, the CDDB lookup and its menu.

#include "support/ProgramRig.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The program started with disc 21 in the player and its first presentation done.
struct StartedProgram : ProgramRig {
    StartedProgram()
    {
        changer.model.setCurrentDisc(21);
        window->Form_Load();
        started = runUntil([&] { return window->stMain()->isVisible(); }, 10 * 60 * 1000)
                  && runUntil([&] { return panels->controlTab().state().ShownDiscNo == 21; }, 60 * 1000);
    }

    // Loads disc n and waits until the Control tab has presented it.
    bool present(int n)
    {
        changer.model.setCurrentDisc(n);
        changer.peer.sendStatusReport();
        return runUntil([&] { return panels->controlTab().state().ShownDiscNo == n; }, 60 * 1000, 10);
    }
    // A two-track CD without text, no titles anywhere.
    void plainCdInSlot(int n)
    {
        changer.model.database.slot(n) = sim::Slot::audioCd(2);
        QFile::remove(titlePath(n));
    }
    QString titlePath(int disc) const { return shared.DataDir + "DISC" + QString::number(disc) + ".txt"; }
    QByteArray trackList() const
    {
        const ListCombo* list = panels->controlTab().tab().cmbTTTL;
        QByteArray out;
        for (int i = 0; i < list->count(); ++i)
            out += list->item(i) + '|';
        return out;
    }
    QByteArray titleFile(int disc) const
    {
        QFile f(titlePath(disc));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool started = false;
};

TEST(CddbMenuWiring, TheMenuHasItsItemsAfterStartUpWithTheDiscItemsOff)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    QStringList names;
    for (QAction* a : rig.window->mnuCDDB2()->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{"mnuCDDB2_ABT", "mnuCDDB2_EXI", "mnuCDDB2_UDI", "mnuCDDB2_SMI", "mnuCDDB2_NSM",
                                  "", "mnuCDDB2_REG", "mnuCDDB2_OPT"}));
    EXPECT_FALSE(rig.panels->cddbMenu().mnuCDDB2_EXI->isEnabled());
    EXPECT_TRUE(rig.panels->cddbMenu().mnuCDDB2_ABT->isEnabled());
}

TEST(DiscTitleSources, ANewCdWithTextIsPresentedFromItsText)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    sim::Slot cd = sim::Slot::audioCd(2);
    cd.media = 0xA0;
    cd.discText = {"Blue", {{1, "One"}, {2, "Two"}}, "Me", 0};
    rig.changer.model.database.slot(31) = cd;
    rig.changer.model.database.discTextReads = 1;
    QFile::remove(rig.titlePath(31));

    ASSERT_TRUE(rig.present(31));
    EXPECT_TRUE(rig.titleFile(31).contains("Two"));
    EXPECT_TRUE(rig.trackList().contains("One")) << rig.trackList().constData();
    EXPECT_TRUE(rig.trackList().contains("Two")) << rig.trackList().constData();
    EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
    // The text went into the changer's title memory as well.
    EXPECT_EQ(rig.changer.model.database.slot(31).trackTitles[2], "Two");
}

TEST(DiscTitleSources, ACdWithoutTextOrTitleFileIsLookedUpWhenAllowed)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.plainCdInSlot(32);
    rig.config.settings.NoWebSearch = 0;
    rig.config.settings.AlwaysWebSearch = 1;
    CddbDiscRecord match;
    match.category = "rock";
    match.discId = "0b025603";
    match.title = "Found";
    match.artist = "Band";
    match.trackTitles = {"First", "Second"};
    rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
    rig.cddb.answer.match = match;

    ASSERT_TRUE(rig.present(32));
    EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 1);
    EXPECT_TRUE(rig.titleFile(32).contains("Second"));
    EXPECT_TRUE(rig.trackList().contains("First")) << rig.trackList().constData();
    EXPECT_NE(rig.shared.CddbDiscLoaded, 0);
}

TEST(DiscTitleSources, NoLookupWhenTheConfigurationForbidsIt)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.plainCdInSlot(32);
    rig.config.settings.NoWebSearch = 1;
    rig.config.settings.AlwaysWebSearch = 1;

    ASSERT_TRUE(rig.present(32));
    EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
    EXPECT_FALSE(QFile::exists(rig.titlePath(32)));
}

} // namespace
