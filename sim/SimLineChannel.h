#pragma once

#include "sim/ByteChannel.h"

namespace tarvex {
class SimSerialLine;
}

namespace tarvex::sim {

// The far end of the simulated back-end's serial cable.
class SimLineChannel : public ByteChannel {
public:
    explicit SimLineChannel(SimSerialLine& line);
    ~SimLineChannel() override;
    void send(const QByteArray& bytes) override;

private:
    SimSerialLine& line_;
};

} // namespace tarvex::sim
