/*
 * Runs the changer's end of a pseudo-terminal line: it opens the master, keeps the slave open, and
 * moves bytes through two paced queues. Bytes the program writes are read when the notifier fires,
 * stamped with the time their last byte would finish crossing the wire, and handed to onReceive by
 * deliverDue once that time has come. Units the changer sends wait in units_; pace, run by a 1 ms
 * timer, holds the next unit back while the program has unread input (for up to half a second),
 * then writes its bytes one per byte time. With a byte time of zero, both directions pass at once.
 */
#include "sim/PtyChannel.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tarvex::sim {

namespace {

// Raw mode stops the terminal from translating bytes or buffering them by line; if tcgetattr
// fails, the settings are left as they are.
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
    // On any failure the descriptor is closed and master_ stays -1, so ok() is false and send
    // drops every unit.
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
    deliverTimer_.setTimerType(Qt::PreciseTimer);
    deliverTimer_.setSingleShot(true);
    QObject::connect(&deliverTimer_, &QTimer::timeout, this, [this] { deliverDue(); });
}

PtyChannel::~PtyChannel()
{
    // The notifier goes first so it never watches a descriptor that is already closed.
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
    if (got.isEmpty())
        return;
    const qint64 now = clock_.nsecsElapsed();
    if (onBytesIn)
        onBytesIn(now, got);
    if (byteTimeNs_ <= 0) {
        if (onReceive)
            onReceive(got);
        return;
    }
    // The last byte reaches the changer once every byte before it has crossed the wire.
    inFreeNs_ = std::max(inFreeNs_, now) + byteTimeNs_ * got.size();
    // Example: with a byte time of 1146 µs on an idle line, 3 bytes read at t arrive at t + 3438
    // µs, and a later read queues behind that.
    incoming_.emplace_back(inFreeNs_, got);
    deliverDue();
}

void PtyChannel::deliverDue()
{
    const qint64 now = clock_.nsecsElapsed();
    while (!incoming_.empty() && incoming_.front().first <= now) {
        const QByteArray bytes = incoming_.front().second;
        incoming_.pop_front();
        if (onReceive)
            onReceive(bytes);
    }
    if (!incoming_.empty() && !deliverTimer_.isActive()) {
        const qint64 waitNs = incoming_.front().first - clock_.nsecsElapsed();
        // The wait is rounded up to whole milliseconds, so the timer never fires before the front
        // read is due.
        deliverTimer_.start(int(std::max<qint64>(0, (waitNs + 999'999) / 1'000'000)));
    }
}

void PtyChannel::writeNow(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // After a short write, the loop goes on from the first byte not yet written.
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return; // nobody reads the line; the bytes are lost as on a real cable
    }
}

bool PtyChannel::programHasUnread() const
{
    int unread = 0;
    // FIONREAD on the kept slave counts the bytes still waiting for the program; a failed ioctl
    // counts as none.
    return slaveKeeper_ >= 0 && ioctl(slaveKeeper_, FIONREAD, &unread) == 0 && unread > 0;
}

void PtyChannel::send(const QByteArray& bytes)
{
    if (master_ < 0 || bytes.isEmpty())
        return;
    units_.push_back(bytes);
    pace();
    if (!current_.isEmpty() || !units_.empty())
        paceTimer_.start();
}

void PtyChannel::pace()
{
    constexpr qint64 MaxWaitForReaderNs = 500'000'000;
    const qint64 now = clock_.nsecsElapsed();
    if (current_.isEmpty()) {
        if (units_.empty()) {
            paceTimer_.stop();
            return;
        }
        if (waitingSinceNs_ < 0)
            waitingSinceNs_ = now;
        // waitingSinceNs_ marks when the front unit began waiting, so the program's unread input
        // delays that unit by at most 500 ms.
        if (programHasUnread() && now - waitingSinceNs_ < MaxWaitForReaderNs)
            return;
        waitingSinceNs_ = -1;
        current_ = units_.front();
        currentUnit_ = current_;
        units_.pop_front();
        // The first byte is due one byte time after the later of now and the previous unit's last
        // byte, so units never overlap on the wire.
        nextDueNs_ = std::max(nextDueNs_, now) + byteTimeNs_;
    }
    // Each byte leaves when its time on the wire is over.
    qsizetype due = current_.size();
    if (byteTimeNs_ > 0) {
        due = 0;
        // Example: with a 1 ms byte time and a tick 2.5 ms after nextDueNs_, three bytes are due
        // and go out in one write.
        while (due < current_.size() && nextDueNs_ <= now) {
            ++due;
            nextDueNs_ += byteTimeNs_;
        }
    }
    if (due > 0) {
        writeNow(current_.left(due));
        current_.remove(0, due);
        // onUnitOut fires once per unit, with the whole unit, when its last byte has been written.
        if (current_.isEmpty() && onUnitOut)
            onUnitOut(clock_.nsecsElapsed(), currentUnit_);
    }
    if (current_.isEmpty() && units_.empty())
        paceTimer_.stop();
}

} // namespace tarvex::sim
