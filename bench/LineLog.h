#pragma once

// The changer simulator's timing log and the title read found in it: what the bench takes
// as a measured read, and why it takes a read as failed.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace tarvex::bench {

inline constexpr double ByteSeconds = 11.0 / 9600.0; // start, 8 data and 2 stop bits
inline constexpr int Slots = 400;                    // the simulator's slots: a title frame for each

struct LineEvent {
    bool fromPc;   // "I": bytes of the PC read; "O": a unit of the changer has left the line
    qint64 ns;
    QByteArray bytes;
};

inline std::vector<LineEvent> readTiming(const QString& path)
{
    std::vector<LineEvent> events;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && (parts[0] == "I" || parts[0] == "O"))
            events.push_back({parts[0] == "I", parts[1].toLongLong(), QByteArray::fromHex(parts[2])});
    }
    return events;
}

inline uint8_t byteAt(const QByteArray& unit, int n) // counted from 1
{
    return n >= 1 && n <= unit.size() ? uint8_t(unit.at(n - 1)) : 0;
}

// A unit on the line: the changer's as logged, the PC's cut out of its reads.
struct LineUnit {
    bool fromPc;
    size_t event; // the event holding its last byte
    QByteArray bytes;
};

// The PC's units from its byte `from` on, each with the event that completed it; a frame
// not yet complete ends the list.
inline std::vector<LineUnit> pcUnits(const QByteArray& stream, const std::vector<size_t>& owner, qsizetype from)
{
    std::vector<LineUnit> out;
    for (qsizetype at = from; at < stream.size();) {
        const auto first = uint8_t(stream.at(at));
        qsizetype len = 1;
        if (first == 0x02) {
            if (at + 4 > stream.size())
                break;
            len = byteAt(stream, int(at) + 3) + 256 * byteAt(stream, int(at) + 4) + 5;
            if (at + len > stream.size())
                break;
        }
        out.push_back({true, owner[size_t(at + len - 1)], stream.mid(at, len)});
        at += len;
    }
    return out;
}

// The read of every slot's disc title: from the PC's ENQ that opens it to the PC's ACK of
// the changer's closing EOT, which ends when that byte has crossed the wire. It failed when
// the PC ended it with EOT, when the changer's EOT went unacknowledged, or when it did not
// carry the title frame of every slot.
struct TitleRead {
    enum State { NotStarted, Running, Complete, Failed } state = NotStarted;
    QString why;
    int frames = 0;
    double seconds = 0;
    qint64 bytes = 0;
    double wireRatio() const { return seconds > 0 ? bytes * ByteSeconds / seconds : 0; }
    bool ended() const { return state == Complete || state == Failed; }
};

inline TitleRead titleRead(const std::vector<LineEvent>& ev)
{
    TitleRead r;
    QByteArray stream;
    std::vector<size_t> owner;
    for (size_t i = 0; i < ev.size(); ++i) {
        if (!ev[i].fromPc)
            continue;
        stream += ev[i].bytes;
        owner.insert(owner.end(), size_t(ev[i].bytes.size()), i);
    }
    // The command frame asking for every disc title: command 00 01, data kind 1.
    const qsizetype at = stream.indexOf(QByteArray::fromHex("02030a00000101"));
    if (at < 0)
        return r;
    r.state = TitleRead::Running;
    // The ENQ that opened the exchange may share its read with the ACK that ended the one before.
    size_t first = owner[size_t(at)];
    while (first > 0 && !(ev[first].fromPc && ev[first].bytes.endsWith('\x05')))
        --first;

    // The units after the command frame, in line order.
    std::vector<LineUnit> units = pcUnits(stream, owner, at);
    const size_t commandEnd = units.empty() ? ev.size() : units.front().event;
    if (!units.empty())
        units.erase(units.begin());
    for (size_t i = commandEnd + 1; i < ev.size(); ++i)
        if (!ev[i].fromPc)
            units.push_back({false, i, ev[i].bytes});
    std::stable_sort(units.begin(), units.end(),
                     [](const LineUnit& a, const LineUnit& b) { return a.event < b.event; });

    std::set<int> titles;
    std::optional<size_t> changerEot;
    qint64 lastChangerNs = 0;
    for (const LineUnit& u : units) {
        if (!u.fromPc) {
            lastChangerNs = ev[u.event].ns;
            if (u.bytes == QByteArray(1, '\x04'))
                changerEot = u.event;
            else if (byteAt(u.bytes, 1) == 0x02 && byteAt(u.bytes, 2) == 0xFE && byteAt(u.bytes, 6) == 1)
                titles.insert(byteAt(u.bytes, 7) + 256 * byteAt(u.bytes, 8));
            continue;
        }
        r.frames = int(titles.size());
        if (u.bytes == QByteArray(1, '\x04') && !changerEot) {
            r.state = TitleRead::Failed;
            r.why = QStringLiteral("the PC ended it with EOT after %1 of %2 title frames, %3 ms after the changer's last unit")
                        .arg(r.frames)
                        .arg(Slots)
                        .arg(double(ev[u.event].ns - lastChangerNs) / 1e6, 0, 'f', 1);
            return r;
        }
        if (!changerEot)
            continue;
        if (u.bytes != QByteArray(1, '\x06')) {
            r.state = TitleRead::Failed;
            r.why = QStringLiteral("the PC did not acknowledge the changer's EOT");
            return r;
        }
        if (r.frames != Slots) {
            r.state = TitleRead::Failed;
            r.why = QStringLiteral("it carried %1 of %2 title frames").arg(r.frames).arg(Slots);
            return r;
        }
        r.bytes = 1 + 1; // the ENQ and the closing ACK
        for (size_t k = first + 1; k <= *changerEot; ++k)
            r.bytes += ev[k].bytes.size();
        const double endNs = double(ev[u.event].ns) + ByteSeconds * 1e9;
        r.seconds = (endNs - double(ev[first].ns)) / 1e9;
        r.state = TitleRead::Complete;
        return r;
    }
    r.frames = int(titles.size());
    return r;
}

} // namespace tarvex::bench
