// bench-ideal-pc DEVICE [--hold]: the reference PC of the line benchmarks. It links up with
// the changer on DEVICE, takes the reports that follow, reads every slot's disc title as the
// program's start-up pass does, and ends; with --hold only once its standard input has
// closed, so that its CPU time can still be read after the read. Every unit of the changer
// is answered the moment it is complete: a blocking poll on the line and nothing else to do.
#include "link/ChangerIds.h"
#include "link/FrameCodec.h"
#include "link/Shared.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace tarvex;

namespace {

int line = -1;
QByteArray pending; // bytes read and not yet taken as a unit

void put(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(line, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            std::exit(3);
    }
}

void put(uint8_t control)
{
    put(QByteArray(1, char(control)));
}

// The next whole unit of the changer; nothing within 20 s ends the run.
QByteArray unit()
{
    for (;;) {
        if (!pending.isEmpty()) {
            const auto first = uint8_t(pending.at(0));
            if (first == ENQ || first == ACK || first == NAK || first == EOT) {
                const QByteArray u = pending.left(1);
                pending.remove(0, 1);
                return u;
            }
            if (first != STX) {
                pending.remove(0, 1);
                continue;
            }
            if (pending.size() >= 4) {
                const int len = unitByte(pending, 3) + 256 * unitByte(pending, 4) + 5;
                if (pending.size() >= len) {
                    const QByteArray u = pending.left(len);
                    pending.remove(0, len);
                    return u;
                }
            }
        }
        pollfd p{line, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) {
            std::fprintf(stderr, "the changer went quiet\n");
            std::exit(4);
        }
        char buf[512];
        const ssize_t n = ::read(line, buf, sizeof buf);
        if (n > 0)
            pending.append(buf, n);
    }
}

void expect(uint8_t control)
{
    const QByteArray u = unit();
    if (u.size() != 1 || uint8_t(u.at(0)) != control) {
        std::fprintf(stderr, "unexpected unit %s\n", u.toHex(' ').constData());
        std::exit(5);
    }
}

// A transfer of the changer: ENQ, frames each acknowledged, EOT acknowledged.
void takeTransfer(const std::function<void(const QByteArray&)>& onFrame = {})
{
    for (;;) {
        const QByteArray u = unit();
        put(ACK);
        if (u.size() == 1 && uint8_t(u.at(0)) == EOT)
            return;
        if (u.size() > 1 && onFrame)
            onFrame(u);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool hold = argc == 3 && std::strcmp(argv[2], "--hold") == 0;
    if (argc != 2 && !hold) {
        std::fprintf(stderr, "usage: %s DEVICE [--hold]\n", argv[0]);
        return 2;
    }
    line = ::open(argv[1], O_RDWR | O_NOCTTY);
    if (line < 0)
        return 1;
    termios t{};
    tcgetattr(line, &t);
    cfmakeraw(&t);
    tcsetattr(line, TCSANOW, &t);

    // Link start: ENQ, our identification, the changer's, its EOT.
    put(ENQ);
    expect(ACK);
    put(buildIdFrame(QByteArray(PcIdentText)));
    expect(ACK);
    takeTransfer();
    // The status and mode reports the changer sends after a link start.
    for (int i = 0; i < 2; ++i) {
        expect(ENQ);
        put(ACK);
        takeTransfer();
    }
    // Every slot's disc title.
    FrameParams f;
    f.FrameUnit = 1;
    f.DataKind = 1;
    f.ItemTotal = 400;
    put(ENQ);
    expect(ACK);
    put(buildCommandFrame(f, CMD_READ_TITLES.cmd, CMD_READ_TITLES.sub));
    expect(ACK);
    put(ACK);
    int frames = 0;
    takeTransfer([&frames](const QByteArray&) { ++frames; });
    std::printf("%d title frames\n", frames);
    std::fflush(stdout);
    char c;
    while (hold && ::read(0, &c, 1) > 0) {
    }
    return frames > 0 ? 0 : 6;
}
