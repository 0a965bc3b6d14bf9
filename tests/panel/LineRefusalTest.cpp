// Every handler that sends to the changer drops its request when the line is refused: it
// fills no request fields, writes no file and sends no byte.

#include "link/ChangerLink.h"
#include "link/LineClaim.h"
#include "support/ProgramRig.h"
#include "titles/DiscNumberBox.h"
#include "titles/TextEditTab.h"
#include "titles/UfnEditor.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QTabBar>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include "support/RequestRegisters.h"

#include <memory>
#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr qint64 kPassLimitMs = 10 * 60 * 1000;

// Every file below the rig's home, by path, with a hash of its bytes.
std::map<QString, QByteArray> filesBelow(const QString& root)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[path] = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                                : QByteArray("unreadable");
    }
    return out;
}

// The request fields and results a handler fills before and after it sends.
struct RequestFields {
    FrameParams frame;
    int16_t state;
    int16_t operation;

    static RequestFields of(Shared& s)
    {
        return {test::RequestRegisters::frame(s), s.TarminalState, test::RequestRegisters::operation(s)};
    }
    bool operator==(const RequestFields& o) const
    {
        const FrameParams& a = frame;
        const FrameParams& b = o.frame;
        return a.FrameUnit == b.FrameUnit && a.FrameDiscNo == b.FrameDiscNo && a.FrameGroupNo == b.FrameGroupNo
            && a.FrameItemNo == b.FrameItemNo && a.FrameMedia == b.FrameMedia && a.FrameUserFile == b.FrameUserFile
            && a.FrameMusicType == b.FrameMusicType && a.DataKind == b.DataKind && a.FrameCmd == b.FrameCmd
            && a.FrameSub == b.FrameSub && a.ItemTotal == b.ItemTotal && state == o.state
            && operation == o.operation;
    }
};

void PrintTo(const RequestFields& r, std::ostream* os)
{
    *os << "disc " << r.frame.FrameDiscNo << " group " << r.frame.FrameGroupNo << " item " << r.frame.FrameItemNo
        << " kind " << int(r.frame.DataKind) << " cmd " << int(r.frame.FrameCmd) << " state " << r.state
        << " operation " << r.operation;
}

// The main window with its changer linked and the disc in the player shown, and the
// handlers that send to the changer, each with what it must answer when nothing went out.
struct Handlers {
    Handlers()
    {
        rig.changer.model.setCurrentDisc(11);
        w.Form_Load();
        EXPECT_TRUE(rig.runUntil([&] { return w.stMain()->isVisible(); }, kPassLimitMs));
        EXPECT_TRUE(rig.runUntil(
            [&] { return rig.panels->controlTab().state().ShownDiscNo == 11 && w.ui().boxes().openCount() == 0; },
            60000));
        rig.sim.runForMs(50);
        QApplication::processEvents();
    }

    struct Request {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Request> requests()
    {
        return {
            {"key", [&] { rig.panels->keys().cmdRepeat_Click(); }},
            {"play", [&] {
                 rig.panels->controlTab().tab().txtDISC->setText("7");
                 rig.panels->choice().txtDISC_KeyDown(13);
             }},
            {"program list read", [&] { rig.panels->statusDisplay().Show_Program_No(); }},
            {"program permission and upload", [&] {
                 int16_t result = 0;
                 rig.panels->program().Send_PGM_to_changer(rig.shared.place(), result);
                 EXPECT_EQ(result, 255) << "a program not sent is a failure for the caller";
             }},
            {"user-file names permission and upload",
             [&] { EXPECT_FALSE(rig.panels->ufnEditor().Send_UFN_to_changer()); }},
        };
    }

    ProgramRig rig;
    frmOrn& w = *rig.window;
    ChangerLink& link = w.link();
};

} // namespace

TEST(LineRefusal, AHandlerRefusedTheLineChangesNothingAndSendsNothing)
{
    Handlers h;
    ProgramRig& rig = h.rig;
    ChangerLink& link = h.link;
    struct Refusal {
        const char* name;
        std::function<std::shared_ptr<void>()> hold;
    };
    const Refusal refusals[] = {
        {"line owned by a read", [&] { return std::make_shared<LineClaim>(LineClaim::take(link, LineClaim::Use::Read)); }},
        {"line owned by a title transfer",
         [&] { return std::make_shared<LineClaim>(LineClaim::take(link, LineClaim::Use::Title)); }},
        {"an exchange running below", [&] { return std::make_shared<ChangerLink::ExchangeScope>(link); }},
    };

    for (const Refusal& refusal : refusals) {
        for (const Handlers::Request& request : h.requests()) {
            SCOPED_TRACE(std::string(refusal.name) + ": " + request.name);
            rig.changer.peer.clearWire();
            FrameParams& left = test::RequestRegisters::frame(rig.shared);
            left = FrameParams{};
            left.FrameDiscNo = 321;
            left.FrameCmd = 0x5A;
            {
                const auto held = refusal.hold();
                const RequestFields fields = RequestFields::of(rig.shared);
                const auto files = filesBelow(rig.home.path());
                const qint64 start = rig.sim.nowMs();
                request.run();
                EXPECT_EQ(RequestFields::of(rig.shared), fields);
                EXPECT_EQ(filesBelow(rig.home.path()), files);
                for (const sim::WireEntry& e : rig.changer.peer.wire())
                    EXPECT_FALSE(e.fromPc) << "sent " << e.unit.toHex(' ').toStdString();
                EXPECT_LT(rig.sim.nowMs() - start, 50) << "a refused handler does not wait for the line";
            }
            EXPECT_FALSE(rig.shared.FormBusy);
        }
    }
}

// The Edit tab's reload waits up to a minute for its disc with the window enabled, the line
// free and no claim held. A key, a disc choice or a track choice made meanwhile runs inside
// that wait: it sends nothing, since the reload goes on with the changer once it returns.
TEST(LineRefusal, KeysAndChoicesInsideAReloadsDiscWaitSendNothing)
{
    Handlers h;
    ProgramRig& rig = h.rig;
    QTabBar* bar = h.w.stMain()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ASSERT_TRUE(rig.runUntil([&] { return (rig.shared.PanelFlags & PANEL_EDIT_READY) && !rig.shared.FormBusy; }, 60000));
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE; }, 60000));
    rig.changer.model.loadDelayMs = 20000;

    const Handlers::Request choices[] = {
        {"key", [&] { rig.panels->keys().cmdRepeat_Click(); }},
        {"disc choice", [&] {
             rig.panels->controlTab().tab().txtDISC->setText("7");
             rig.panels->choice().txtDISC_KeyDown(13);
         }},
        {"track choice", [&] {
             rig.panels->controlTab().tab().txtTRACK->setText("2");
             rig.panels->choice().txtTRACK_KeyDown(13);
         }},
    };
    // Disc 5 loads from its title file at once; its reload then puts it in the player.
    TextEditTab& tab = rig.panels->editTab();
    DiscNumberBox* box = tab.cmbTextDno();
    for (int i = 0; i < box->count(); ++i) {
        if (box->item(i).trimmed() == QLatin1String("5"))
            box->setListIndex(i);
    }
    ASSERT_TRUE(tab.loadButton()->isEnabled());
    tab.loadButton()->click();
    ASSERT_EQ(tab.model().EditDiscNo, 5);
    // YES to "load another disc?".
    h.w.ui().boxes().onBoxOpened = [&](QDialog* dialog) {
        rig.sim.scheduleMs(5, [dialog = QPointer<QDialog>(dialog)] {
            for (QPushButton* b : dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>()) {
                if (b->isVisibleTo(dialog) && b->text() == QLatin1String("YES"))
                    return b->click();
            }
            if (dialog)
                dialog->close();
        });
    };

    int ran = 0;
    rig.sim.scheduleMs(3000, [&] {
        ASSERT_GT(rig.sim.waitDepth(), 0) << "inside the reload's wait";
        for (const Handlers::Request& request : choices) {
            SCOPED_TRACE(request.name);
            rig.changer.peer.clearWire();
            request.run();
            for (const sim::WireEntry& e : rig.changer.peer.wire())
                EXPECT_FALSE(e.fromPc) << "sent " << e.unit.toHex(' ').toStdString();
            ++ran;
        }
    });
    tab.reloadButton()->click();
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(rig.changer.model.disc, 5) << "the reload's own disc is in the player";
}

// A handler that holds the line gives it back on every road out: done, refused by the
// changer, or failed against a silent one.
TEST(LineRefusal, AHandlerGivesTheLineBackOnEveryRoad)
{
    struct Road {
        const char* name;
        std::function<void(ProgramRig&)> set;
    };
    const Road roads[] = {
        {"done", [](ProgramRig&) {}},
        {"permission refused", [](ProgramRig& r) { r.changer.model.permissions = 0; }},
        {"silent changer", [](ProgramRig& r) { r.changer.peer.faults.silent = true; }},
    };
    for (const Road& road : roads) {
        Handlers h;
        road.set(h.rig);
        for (const Handlers::Request& request : h.requests()) {
            if (std::string(road.name) == "done" && std::string(request.name).find("permission") != std::string::npos)
                continue; // the upload goes through: not a refusal
            SCOPED_TRACE(std::string(road.name) + ": " + request.name);
            h.rig.changer.peer.clearWire();
            request.run();
            EXPECT_FALSE(h.rig.changer.peer.wire().empty()) << "the request went out";
            EXPECT_EQ(h.rig.shared.TarminalState, TARMINAL_FREE);
            EXPECT_TRUE(h.link.TM232c.enabled()) << "the idle tick runs again";
            ASSERT_TRUE(h.rig.runUntil([&] { return h.w.ui().boxes().openCount() == 0; }, 10000));
            h.rig.sim.runForMs(3000);
        }
    }
}
