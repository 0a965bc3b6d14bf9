#include "support/LinkRig.h"

namespace tarvex::test {

LinkRig::LinkRig()
{
    // A test that would wait forever fails instead.
    sim.setWaitLimitMs(15LL * 60 * 1000);
}

bool LinkRig::connect()
{
    if (link.Rs232cINIT(1) != 0)
        return false;
    link.RS232C_Changer_INIT();
    return shared.TarminalState == TARMINAL_FREE && shared.LinkUp == 1;
}

QStringList transcript(const sim::ChangerPeer& peer, qint64 fromMs)
{
    QStringList lines;
    for (const sim::WireEntry& e : peer.wire())
        if (e.atMs >= fromMs)
            lines << QStringLiteral("%1 %2 %3").arg(e.atMs).arg(e.fromPc ? "PC" : "CH", sim::hexOf(e.unit));
    return lines;
}

QStringList sentBy(const sim::ChangerPeer& peer, bool pc)
{
    QStringList lines;
    for (const sim::WireEntry& e : peer.wire())
        if (e.fromPc == pc)
            lines << sim::hexOf(e.unit);
    return lines;
}

} // namespace tarvex::test
