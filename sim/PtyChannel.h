#pragma once

#include "sim/ByteChannel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

namespace tarvex::sim {

// The master side of a pseudo-terminal; a program opens the slave path as its serial
// port. Outgoing bytes can be paced at a byte time, as a 9600-baud line would.
class PtyChannel : public QObject, public ByteChannel {
public:
    // byteTimeUs 0 sends at once; 1146 is about 9600 baud with 8 data and 2 stop bits.
    explicit PtyChannel(qint64 byteTimeUs = 0);
    ~PtyChannel() override;

    bool ok() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    QString error() const { return error_; }
    void send(const QByteArray& bytes) override;

private:
    void readReady();
    void pace();
    void writeNow(const QByteArray& bytes);

    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the slave open so the master never sees a hang-up
    QString slavePath_;
    QString error_;
    std::unique_ptr<QSocketNotifier> notifier_;
    qint64 byteTimeNs_;
    QByteArray paced_;
    qint64 nextDueNs_ = 0;
    QElapsedTimer clock_;
    QTimer paceTimer_;
};

} // namespace tarvex::sim
