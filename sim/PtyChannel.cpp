#include "sim/PtyChannel.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tarvex::sim {

namespace {

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

} // namespace

PtyChannel::PtyChannel(qint64 byteTimeUs) : byteTimeNs_(byteTimeUs * 1000)
{
    clock_.start();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error_ = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(ptsname(master_));
    makeRaw(master_);
    slaveKeeper_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slaveKeeper_ >= 0)
        makeRaw(slaveKeeper_);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readReady(); });
    paceTimer_.setTimerType(Qt::PreciseTimer);
    paceTimer_.setInterval(1);
    QObject::connect(&paceTimer_, &QTimer::timeout, this, [this] { pace(); });
}

PtyChannel::~PtyChannel()
{
    notifier_.reset();
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyChannel::readReady()
{
    char buf[512];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read; EIO: no slave open just now
    }
    if (!got.isEmpty() && onReceive)
        onReceive(got);
}

void PtyChannel::writeNow(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return; // nobody reads the line; the bytes are lost as on a real cable
    }
}

void PtyChannel::send(const QByteArray& bytes)
{
    if (master_ < 0 || bytes.isEmpty())
        return;
    if (byteTimeNs_ <= 0) {
        writeNow(bytes);
        return;
    }
    if (paced_.isEmpty())
        nextDueNs_ = std::max(nextDueNs_, clock_.nsecsElapsed()) + byteTimeNs_;
    paced_ += bytes;
    if (!paceTimer_.isActive())
        paceTimer_.start();
}

void PtyChannel::pace()
{
    // Each byte leaves when its time on the wire is over.
    const qint64 now = clock_.nsecsElapsed();
    qsizetype due = 0;
    while (due < paced_.size() && nextDueNs_ <= now) {
        ++due;
        nextDueNs_ += byteTimeNs_;
    }
    if (due > 0) {
        writeNow(paced_.left(due));
        paced_.remove(0, due);
    }
    if (paced_.isEmpty())
        paceTimer_.stop();
}

} // namespace tarvex::sim
