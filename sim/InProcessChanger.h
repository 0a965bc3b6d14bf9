#pragma once

#include "sim/ChangerModel.h"
#include "sim/ChangerPeer.h"
#include "sim/SimLineChannel.h"

#include "platform/SimPlatform.h"

namespace tarvex::sim {

// The simulated changer on the far end of a SimPlatform's serial cable.
struct InProcessChanger {
    explicit InProcessChanger(SimPlatform& sim) : channel(sim.line()), peer(sim, channel, model) {}

    SimLineChannel channel;
    ChangerModel model;
    ChangerPeer peer;
};

} // namespace tarvex::sim
