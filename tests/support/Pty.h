#pragma once

#include <QByteArray>
#include <QString>

namespace tarvex::test {

// The master side of a pseudo-terminal; the slave path is what a serial port opens.
class Pty {
public:
    Pty();
    ~Pty();
    bool ok() const { return fd_ >= 0; }
    QString slavePath() const { return slave_; }
    bool write(const QByteArray& bytes);
    // Reads what arrives within timeoutMs (stops early once want bytes are in).
    QByteArray read(int want, int timeoutMs);
    void closeMaster();

private:
    int fd_ = -1;
    QString slave_;
};

} // namespace tarvex::test
