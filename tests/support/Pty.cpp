/*
 * Opens a pseudo-terminal master in raw mode so tests can play the far end of a serial line,
 * writing all bytes and reading up to a deadline.
 */
#include "support/Pty.h"

#include <QElapsedTimer>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tarvex::test {

Pty::Pty()
{
    fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure fd_ stays -1, so ok() reports false and slavePath() stays empty.
    if (fd_ < 0)
        return;
    if (grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
        closeMaster();
        return;
    }
    slave_ = QString::fromLocal8Bit(ptsname(fd_));
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

Pty::~Pty()
{
    closeMaster();
}

void Pty::closeMaster()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool Pty::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Loops because write may take fewer bytes than asked; a zero or failing write gives
        // false.
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray Pty::read(int want, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < want && clock.elapsed() < timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        // Each poll waits only for what is left of the whole deadline; a timeout, error or end of
        // data returns what arrived so far.
        if (::poll(&p, 1, int(timeoutMs - clock.elapsed())) <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

} // namespace tarvex::test
