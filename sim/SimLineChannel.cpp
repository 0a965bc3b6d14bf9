#include "sim/SimLineChannel.h"

#include "platform/SimSerialLine.h"

namespace tarvex::sim {

SimLineChannel::SimLineChannel(SimSerialLine& line) : line_(line)
{
    line_.onFarReceive = [this](const QByteArray& bytes) {
        if (onReceive)
            onReceive(bytes);
    };
}

SimLineChannel::~SimLineChannel()
{
    line_.onFarReceive = nullptr;
}

void SimLineChannel::send(const QByteArray& bytes)
{
    // One unit per call, so each arrives as its own receive event.
    line_.farWrite(bytes);
}

} // namespace tarvex::sim
