#pragma once

#include "link/DiscReads.h"
#include "link/TitleReception.h"
#include "platform/Messages.h"
#include "support/DataFolder.h"
#include "support/LinkRig.h"
#include "support/RequestRegisters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvex::test {

// A linked rig for the reads: a data folder and a program folder of its own, the
// changer's slot database, and the wire counted from the read under test.
struct ReadRig : LinkRig {
    ReadRig()
    {
        EXPECT_TRUE(dir.isValid());
        shared.DataDir = dir.path() + "/data/";
        programDir = dir.path() + "/";
        EXPECT_TRUE(QDir().mkpath(shared.DataDir));
        EXPECT_TRUE(connect());
        sim.runForMs(1000);
        peer().clearWire();
        start = sim.nowMs();
        // The unit the requests that do not name one send.
        RequestRegisters::frame(shared).FrameUnit = 1;
    }
    // A claim of the line around one request (a test's stand-in for a handler's).
    LineClaim claim(LineClaim::Use use = LineClaim::Use::Read) { return LineClaim::take(link, use); }
    sim::SlotDatabase& db() { return model().database; }

    // The units the PC sent since the read started, as hex.
    QStringList pcUnits()
    {
        sim.runForMs(1); // the PC's last unit reaches the changer
        return sentBy(peer(), true);
    }
    std::vector<RecordingLinkUi::Box> errorBoxes() const { return ui.of(RecordingLinkUi::Kind::Error); }
    // The one error box, with its message and caption numbers.
    void expectErrorBox(int message, int caption)
    {
        const auto boxes = errorBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, messageText(message));
        EXPECT_EQ(boxes[0].caption, messageText(caption));
        EXPECT_EQ(boxes[0].arg, 3);
    }
    // The line is free again and nothing runs.
    void expectIdle()
    {
        EXPECT_EQ(shared.TarminalState, TARMINAL_FREE);
        EXPECT_EQ(RequestRegisters::operation(shared), 0);
        EXPECT_FALSE(link.exchangeRunning());
    }

    static QByteArray fileContent(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(content), content.size());
    }

    QTemporaryDir dir;
    QString programDir;
    qint64 start = 0;
    DiscReads reads{link};
    TitleReception titles{link};
};

// Frames of the changer's title stream, as it sends them (unit 1).
inline QByteArray titleAttributes(int item, uint8_t media, uint8_t userFile, uint8_t musicType)
{
    QByteArray d;
    d.append(char(item & 0xFF));
    d.append(char(item >> 8));
    d.append(char(media));
    d.append(char(userFile));
    d.append(char(musicType));
    return d;
}

// A text of one byte is a code or a one-character title.
inline QByteArray titleFrame(uint8_t kind, int item, const QByteArray& text, uint8_t media = 0x20,
                             uint8_t userFile = 0, uint8_t musicType = 0)
{
    QByteArray d;
    d.append('\x01');
    d.append(char(kind));
    return sim::makeFrame(Title_Frame, d + titleAttributes(item, media, userFile, musicType) + text);
}

inline QByteArray textFrame(uint8_t block, uint8_t kind, int item, const QByteArray& text, uint8_t media = 0x20,
                            uint8_t userFile = 0, uint8_t musicType = 0)
{
    QByteArray d;
    d.append(char(block));
    d.append('\x01');
    d.append(char(kind));
    return sim::makeFrame(Text_Frame, d + titleAttributes(item, media, userFile, musicType) + text);
}

inline QByteArray code(uint8_t b)
{
    return QByteArray(1, char(b));
}

// The changer answers the title request with these frames, then EOT.
inline void answerWith(ReadRig& rig, std::vector<QByteArray> frames)
{
    rig.peer().setCommandHandler(0x00, 0x01, [frames](const sim::Request&) { return frames; });
}

} // namespace tarvex::test
