#include "platform/Messages.h"
#include "support/LinkRig.h"

#include <gtest/gtest.h>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

TEST(SerialEvents, APortThatCannotBeOpenedGivesOneBoxAndResultOne)
{
    test::LinkRig rig;
    rig.sim.line().setAvailablePorts({1});
    EXPECT_EQ(rig.link.Rs232cINIT(3), 1);
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    const auto& box = rig.ui.boxes.front();
    EXPECT_EQ(box.kind, Kind::PlatformMessage);
    EXPECT_EQ(box.message, messageText(366) + "\r" + messageText(367));
    EXPECT_EQ(box.caption, messageText(368));
    EXPECT_EQ(box.icon, LinkUi::Icon::Information);

    EXPECT_EQ(rig.link.Rs232cINIT(1), 0);
    EXPECT_EQ(rig.sim.line().openedPort(), 1);
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
}

TEST(SerialEvents, ReopeningThePortForgetsWhatWasHalfReceived)
{
    test::LinkRig rig;
    rig.peer().faults.silent = true;
    rig.shared.TarminalState = TARMINAL_AUDIO;
    ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
    rig.sim.line().farWrite(QByteArray::fromHex("02120B00"));
    rig.sim.runForMs(1);
    ASSERT_EQ(rig.link.rx.RxAssembly.size(), 4);
    rig.link.rx.PendingFlag = 1;
    ASSERT_EQ(rig.link.Rs232cINIT(2), 0);
    EXPECT_TRUE(rig.link.rx.RxAssembly.isEmpty());
    EXPECT_EQ(rig.link.rx.PendingFlag, 0);
    rig.sim.line().farWrite(QByteArray::fromHex("06"));
    rig.sim.runForMs(1);
    EXPECT_EQ(rig.link.rx.take(), QByteArray::fromHex("06"));
}

TEST(SerialEvents, ALineStateChangeRetriesTheLinkStartUntilALinkIsEstablished)
{
    test::LinkRig rig;
    ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(1);
    EXPECT_TRUE(rig.link.tmReConnect.enabled());
    EXPECT_EQ(rig.link.tmReConnect.interval(), 13000);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.ui.terminated, 0);

    rig.shared.LinkEstablished = true;
    rig.link.tmReConnect.stop();
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(1);
    EXPECT_FALSE(rig.link.tmReConnect.enabled());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].message, messageText(339));
    EXPECT_EQ(rig.ui.boxes[0].caption, messageText(338));
    EXPECT_EQ(rig.ui.boxes[0].icon, LinkUi::Icon::None);
    EXPECT_EQ(rig.ui.terminated, 1);
}

TEST(SerialEvents, FatalPortErrorsShowTheirMessageOnceAndEnd)
{
    const std::vector<std::pair<SerialError, int>> cases = {
        {SerialError::Break, 340},        {SerialError::Frame, 343},
        {SerialError::Overrun, 344},      {SerialError::ReceiveOverflow, 345},
        {SerialError::Parity, 346},       {SerialError::TransmitFull, 347},
        {SerialError::Other, 348},
    };
    for (const auto& [error, message] : cases) {
        SCOPED_TRACE(message);
        test::LinkRig rig;
        ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
        // Further events while the box is open are not handled again.
        rig.ui.onBox = [&](const auto&) {
            rig.sim.line().raiseError(SerialError::Parity);
            rig.sim.line().raiseLineState();
            rig.sim.runForMs(1);
        };
        rig.sim.line().raiseError(error);
        rig.sim.runForMs(2);
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].message, messageText(message));
        EXPECT_FALSE(rig.ui.boxes[0].message.isEmpty());
        EXPECT_EQ(rig.ui.boxes[0].caption, messageText(338));
        EXPECT_EQ(rig.ui.terminated, 1);
    }
}
