#pragma once

#include <QByteArray>
#include <functional>

namespace tarvex::sim {

// The changer's end of the cable: the in-memory line of the simulated back-end, or the
// master side of a pseudo-terminal.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    virtual void send(const QByteArray& bytes) = 0;
    // Bytes from the PC.
    std::function<void(const QByteArray&)> onReceive;
};

} // namespace tarvex::sim
