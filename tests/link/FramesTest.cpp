/*
 * Checks each frame sender of ChangerLink byte for byte, both on the wire and in TxBuf, along with
 * the reply timer each send arms. Each case runs on a fresh LinkRig whose peer stays silent, so
 * only the PC's bytes appear. The frame registers are preset to unit 1, track titles, disc 7, item
 * 5 and media 20h, and a case may overwrite them. The checksum helpers are checked apart with
 * hand-summed bytes, and a separate test shows that upper-case placeholder titles are cleared in
 * the register as well as on the wire.
 */
#include "link/ProgramPlayFile.h"
#include "support/LinkRig.h"
#include "support/RequestRegisters.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

// Renders bytes as upper-case hex pairs split by blanks, so the bytes 02h and 0Ah compare as "02
// 0A".
QString wire(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

struct FrameCase {
    const char* name;
    std::function<void(ChangerLink&, FrameParams&)> send;
    const char* bytes;
    // Milliseconds after the send at which ReplyTimeout must turn from 0 to -1.
    int replyMs;
};

} // namespace

TEST(Frames, EachSenderPutsTheExactFrameOnTheWireAndArmsItsReplyTime)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    // After 02 and the type byte, two bytes give the data length low byte first: 03 00 is 3, and
    // 13 00 is 19 for the artist's seven header bytes plus twelve characters. The data and one
    // checksum byte follow.
    const std::vector<FrameCase> cases = {
        {"key frame, unit 1, KEY_PLAY",
         [](ChangerLink& l, FrameParams&) { l.Send_Key_Frame(1, KEY_GROUP, KEY_PLAY); },
         "02 0A 03 00 01 0C 13 D3", 7000},
        {"command frame for disc 300",
         [](ChangerLink& l, FrameParams& p) {
             p.DataKind = 11;
             p.FrameUnit = 1;
             p.FrameDiscNo = 300;
             p.FrameItemNo = 0;
             l.Send_Command_Frame(CMD_READ_DISC_ID.cmd, CMD_READ_DISC_ID.sub);
         },
         "02 03 0A 00 00 04 0B 01 2C 01 00 00 00 00 B6", 7000},
        {"empty title: 13 bytes, the text a single 01h",
         [](ChangerLink& l, FrameParams& p) {
             p.TitleText.clear();
             l.Send_Title_Frame();
         },
         "02 FE 08 00 01 02 05 00 20 00 00 01 D1", 7000},
        {"\"* NO TITLE *\" goes out empty",
         [](ChangerLink& l, FrameParams& p) {
             p.TitleText = "* NO TITLE *";
             l.Send_Title_Frame();
         },
         "02 FE 08 00 01 02 05 00 20 00 00 01 D1", 7000},
        {"\"* NO NAME *\" goes out empty",
         [](ChangerLink& l, FrameParams& p) {
             p.TitleText = "* NO NAME *";
             l.Send_Title_Frame();
         },
         "02 FE 08 00 01 02 05 00 20 00 00 01 D1", 7000},
        {"\"* no title *\" in other letters goes out as it is; an artist carries the disc number",
         [](ChangerLink& l, FrameParams& p) {
             // In the data, the 02 05 of the track cases becomes 03 07, with the rig's disc number
             // 7 in the place of the item number 5.
             p.DataKind = TITLE_ARTIST;
             p.TitleText = "* no title *";
             l.Send_Title_Frame();
         },
         "02 FE 13 00 01 03 07 00 20 00 00 2A 20 6E 6F 20 74 69 74 6C 65 20 2A 11", 7000},
        {"TAB and 7Fh to 9Fh go out as blanks, E9h stays",
         [](ChangerLink& l, FrameParams& p) {
             p.TitleText = QByteArray("\tA\x7f\x80\x9f\xe9");
             l.Send_Title_Frame();
         },
         "02 FE 0D 00 01 02 05 00 20 00 00 20 41 20 20 20 E9 23", 7000},
        {"program frame of no steps",
         [](ChangerLink& l, FrameParams&) { l.Send_PGM_List_Frame(0, l.shared().DataDir); },
         "02 0D 02 00 01 00 F0", 7000},
        {"program frame of two steps from temppgm.txt",
         [&](ChangerLink& l, FrameParams&) {
             // The step lines are written to the file under DataDir. In the frame, disc 123 goes
             // out as 7B 00, low byte first, and its other two fields go out as the single bytes
             // 01 03.
             ASSERT_TRUE(writeProgramPlayFile(programPlayFilePath(l.shared().DataDir),
                                              {"[  5][  0][ 12]", "[123][  1][  3]"}));
             l.Send_PGM_List_Frame(2, l.shared().DataDir);
         },
         "02 0D 0A 00 01 02 05 00 00 0C 7B 00 01 03 56", 7000},
        {"play frame of a user's choice",
         [](ChangerLink& l, FrameParams&) { l.Send_Play_Frame(5, 0, 1, PlayRequestKind::userChoice(0)); },
         "02 0B 0A 00 01 05 00 00 01 00 00 00 01 00 E3", 7000},
        {"the PC's identification frame",
         [](ChangerLink& l, FrameParams&) { l.Send_PC_ID_Frame(); },
         "02 00 06 00 50 43 4C 49 4E 4B 39", 5000},
    };
    // A fresh rig for each case keeps one case's registers, timer and wire out of the next.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::LinkRig rig;
        rig.peer().faults.silent = true;
        ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
        FrameParams& p = test::RequestRegisters::frame(rig.shared);
        p.FrameUnit = 1;
        p.DataKind = TITLE_TRACK;
        p.FrameDiscNo = 7;
        p.FrameItemNo = 5;
        p.FrameMedia = 0x20;
        rig.shared.DataDir = dataDir.path() + '/';
        c.send(rig.link, p);
        EXPECT_EQ(wire(rig.sim.line().pcSent()), QString::fromLatin1(c.bytes));
        EXPECT_EQ(wire(rig.link.TxBuf), QString::fromLatin1(c.bytes));
        EXPECT_EQ(rig.link.ReplyTimeout, 0);
        // One millisecond short of replyMs the timer must not have fired yet, and one millisecond
        // later it must have. This pins the timeout to exactly replyMs: 5000 for the
        // identification frame and 7000 for the rest.
        rig.sim.runForMs(c.replyMs - 1);
        EXPECT_EQ(rig.link.ReplyTimeout, 0);
        rig.sim.runForMs(1);
        EXPECT_EQ(rig.link.ReplyTimeout, -1);
    }
}

TEST(Frames, PlaceholderTitlesAreEmptiedForGood)
{
    test::LinkRig rig;
    rig.peer().faults.silent = true;
    ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
    // Only the exact upper-case placeholder is cleared, and the cleared text stays in TitleText
    // after the send; the mixed-case one below is left as given.
    test::RequestRegisters::frame(rig.shared).TitleText = "* NO NAME *";
    rig.link.Send_Title_Frame();
    EXPECT_TRUE(test::RequestRegisters::frame(rig.shared).TitleText.isEmpty());
    test::RequestRegisters::frame(rig.shared).TitleText = "* No Name *";
    rig.link.Send_Title_Frame();
    EXPECT_EQ(test::RequestRegisters::frame(rig.shared).TitleText, QByteArray("* No Name *"));
}

TEST(Frames, ChecksumVerification)
{
    // Bytes 2 to the last sum to 512: valid; to 513: not.
    const QByteArray sum512 = QByteArray::fromHex("02FFFF02");
    const QByteArray sum513 = QByteArray::fromHex("02FFFF03");
    // 255 + 255 + 2 is 512 and verifies as 0, while one more makes 513 and gives 1. With a length
    // of 1, no bytes past the first are summed, so the sum is 0 and counts as valid.
    EXPECT_EQ(Check_Sum_Verify(sum512, 4), 0);
    EXPECT_EQ(Check_Sum_Verify(sum513, 4), 1);
    EXPECT_EQ(Check_Sum_Verify(QByteArray::fromHex("06"), 1), 0);
    // The checksum's own place may be passed while it is still 0.
    QByteArray key = QByteArray::fromHex("020A0300010C1300");
    // The bytes after 02 sum to 2Dh, and 100h - 2Dh = D3h, so a frame carrying D3h sums to 100h in
    // all. The trailing 00 adds nothing, which is why a length of 7 or 8 gives the same result.
    EXPECT_EQ(Make_Check_Sum(key, 7), 0xD3);
    EXPECT_EQ(Make_Check_Sum(key, 8), 0xD3);
}
