#pragma once

#include "sim/ByteChannel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace tarvex::sim {

// The master side of a pseudo-terminal; a program opens the slave path as its serial
// port. Bytes can be paced at a byte time, as a 9600-baud line would: the changer's go out
// one by one, the program's reach the changer when their time on the wire is over. A unit
// goes out only once the program has read what came before it (or after a while), so
// that two units sent back to back reach it in two reads, as on a real line, where the
// first one is read long before the second has crossed the wire.
class PtyChannel : public QObject, public ByteChannel {
public:
    // byteTimeUs 0 sends at once; 1146 is about 9600 baud with 8 data and 2 stop bits.
    explicit PtyChannel(qint64 byteTimeUs = 0);
    ~PtyChannel() override;

    bool ok() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    QString error() const { return error_; }
    void send(const QByteArray& bytes) override;

    // For timing the line (monotonic nanoseconds): a unit of the changer whose last byte has
    // just gone out, and bytes of the program as they are read, before their wire time.
    std::function<void(qint64 ns, const QByteArray& unit)> onUnitOut;
    std::function<void(qint64 ns, const QByteArray& bytes)> onBytesIn;

private:
    void readReady();
    void deliverDue();
    void pace();
    void writeNow(const QByteArray& bytes);
    bool programHasUnread() const;

    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the slave open so the master never sees a hang-up
    QString slavePath_;
    QString error_;
    std::unique_ptr<QSocketNotifier> notifier_;
    qint64 byteTimeNs_;
    std::deque<QByteArray> units_;
    QByteArray current_;
    QByteArray currentUnit_;
    // The program's bytes on their way over the wire, with the time each read arrives.
    std::deque<std::pair<qint64, QByteArray>> incoming_;
    qint64 inFreeNs_ = 0;
    QTimer deliverTimer_;
    qint64 nextDueNs_ = 0;
    qint64 waitingSinceNs_ = -1;
    QElapsedTimer clock_;
    QTimer paceTimer_;
};

} // namespace tarvex::sim
