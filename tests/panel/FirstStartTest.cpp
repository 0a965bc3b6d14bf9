// A first start on simulated time: the changer's reports are answered whatever box the
// first report raises, for as long as the box stays open, and the tabs follow.

#include "frame/Configuration.h"
#include "platform/Messages.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRig.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <optional>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Each ENQ of the changer and how long the PC took to answer it with ACK (-1: it did not).
std::vector<std::pair<qint64, qint64>> enqAnswers(const sim::ChangerPeer& peer)
{
    std::vector<std::pair<qint64, qint64>> out;
    const auto& w = peer.wire();
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i].fromPc || w[i].unit != sim::control(sim::kENQ))
            continue;
        qint64 took = -1;
        for (size_t j = i + 1; j < w.size(); ++j) {
            if (w[j].fromPc) {
                if (w[j].unit == sim::control(sim::kACK))
                    took = w[j].atMs - w[i].atMs;
                break;
            }
        }
        out.emplace_back(w[i].atMs, took);
    }
    return out;
}

} // namespace

TEST(FirstStart, TheChangerIsAnsweredWhileTheFirstReportsBoxesAreOpen)
{
    struct Case {
        const char* name;
        qint64 holdMs;          // how long each box stays open
        bool configUnwritable;  // the data-folder switch cannot write config.AMB
        QStringList boxes;      // the start of what each box says
    };
    const std::vector<Case> cases = {
        {"the first-use notice open for 30 s", 30000, false, {messageText(303).left(12)}},
        {"the box of a config.AMB that cannot be written, open for 3 s", 3000, true,
         {"Cannot write", messageText(303).left(12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        ASSERT_TRUE(rig.config.needsFirstUseNotice());
        std::optional<FileSizeLimit> limit;
        if (c.configUnwritable)
            limit.emplace(16);
        QStringList shown;
        rig.window->ui().boxes().onBoxOpened = [&](QDialog* box) {
            // Progress boxes come and go with the transfers of the first mode pass.
            const QLabel* text = box->findChild<QLabel*>("lbInfomation");
            if (!text)
                return;
            shown << text->text();
            // Later files are written again.
            limit.reset();
            rig.sim.scheduleMs(c.holdMs, [box = QPointer<QDialog>(box)] {
                if (box)
                    box->close();
            });
        };
        rig.window->Form_Load();
        ASSERT_TRUE(rig.runUntil([&] { return rig.window->stMain()->isVisible(); }, 10 * 60 * 1000, 10))
            << "the tabs never appeared; changer mode " << rig.shared.status.ChangerMode;
        EXPECT_EQ(rig.shared.status.ChangerMode, 1);
        EXPECT_EQ(rig.window->stMain()->currentIndex(), 1);

        // Then the Control tab may ask about the disc in the player.
        ASSERT_GE(shown.size(), c.boxes.size()) << shown.join(" / ").toStdString();
        for (int i = 0; i < c.boxes.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.boxes[i])) << shown[i].toStdString();
        const auto answers = enqAnswers(rig.changer.peer);
        ASSERT_GE(answers.size(), 2u);
        for (const auto& [at, took] : answers) {
            EXPECT_GE(took, 0) << "the changer's ENQ at " << at << " ms went unanswered";
            EXPECT_LE(took, 200) << "the changer's ENQ at " << at << " ms";
        }
    }
}
