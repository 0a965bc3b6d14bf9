#pragma once

#include "link/ChangerLink.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"
#include "platform/SimSerialLine.h"
#include "sim/InProcessChanger.h"
#include "support/RecordingLinkUi.h"

#include <QStringList>

#include "support/QtPrinters.h"

namespace tarvex::test {

// A whole changer link on simulated time with the simulated changer on the cable.
struct LinkRig {
    LinkRig();
    ~LinkRig();
    LinkRig(const LinkRig&) = delete;
    LinkRig& operator=(const LinkRig&) = delete;

    SimPlatform sim;
    Shared shared;
    RecordingLinkUi ui{&sim};
    sim::InProcessChanger changer{sim};
    ChangerLink link{sim, shared, ui};

    sim::ChangerPeer& peer() { return changer.peer; }
    const sim::ChangerPeer& peer() const { return changer.peer; }
    sim::ChangerModel& model() { return changer.model; }

    // Opens COM1 and runs the link start; true when linked.
    bool connect();
};

// The wire as the changer saw it, a unit a line: "<ms> PC|CH <hex>", from fromMs on.
QStringList transcript(const sim::ChangerPeer& peer, qint64 fromMs = 0);
// Only the units one side sent, as hex.
QStringList sentBy(const sim::ChangerPeer& peer, bool pc);
// With TARVEX_WIRE_LOG_DIR set, appends the wire so far to "<dir>/<suite>.<test>.log", so
// the bytes a whole run sent can be compared between two builds.
void appendWireLog(const sim::ChangerPeer& peer);

} // namespace tarvex::test
