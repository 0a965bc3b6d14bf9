#include "link/LineClaim.h"

#include "link/ChangerLink.h"
#include "support/LinkRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace tarvex;
using Use = LineClaim::Use;
using Way = LineClaim::Way;

namespace {

// What a claim may touch: the owner, the busy pointer, the idle tick, the port, the clock.
struct LineTrace {
    int16_t state;
    bool busy;
    bool idleTick;
    size_t units;
    qint64 nowMs;

    static LineTrace of(const test::LinkRig& rig)
    {
        return {rig.shared.TarminalState, rig.ui.busyPointer, rig.link.TM232c.enabled(), rig.peer().wire().size(),
                rig.sim.nowMs()};
    }
    bool operator==(const LineTrace&) const = default;
};

void PrintTo(const LineTrace& t, std::ostream* os)
{
    *os << "state " << t.state << " busy " << t.busy << " tick " << t.idleTick << " units " << t.units << " at "
        << t.nowMs;
}

LineClaim ask(test::LinkRig& rig, Way way, Use use)
{
    return way == Way::Wait ? LineClaim::wait(rig.link, use) : LineClaim::ifFree(rig.link, use);
}

// A stand-in that counts what the claims do to it.
struct CountingLine : LineOwner {
    bool free = true;
    int takes = 0, releases = 0;
    int16_t owner = TARMINAL_FREE;
    bool lineFreeNow() override { return free; }
    bool lineFreeAfterWait() override { return free; }
    void takeLine(int16_t o) override
    {
        ++takes;
        owner = o;
    }
    void releaseLine() override
    {
        ++releases;
        owner = TARMINAL_FREE;
    }
};

} // namespace

// A claim refused for any reason leaves the line, the busy pointer and the idle tick as
// they were, sends nothing and (for a claim that only takes a free line) costs no time.
TEST(LineClaim, ARefusedClaimChangesNothingAndSendsNothing)
{
    struct Cause {
        const char* name;
        bool forWait; // a wait for the line is refused for this cause too (an owner is waited for)
        std::function<std::unique_ptr<test::LinkRig>()> make;
        // Held while the claim is asked for.
        std::function<std::shared_ptr<void>(test::LinkRig&)> hold;
    };
    const auto linked = [] {
        auto rig = std::make_unique<test::LinkRig>();
        EXPECT_TRUE(rig->connect());
        rig->sim.runForMs(1000);
        return rig;
    };
    const auto none = [](test::LinkRig&) { return std::shared_ptr<void>(); };
    const Cause causes[] = {
        {"owned by a title transfer", false, linked,
         [](test::LinkRig& r) { return std::make_shared<LineClaim>(LineClaim::take(r.link, Use::Title)); }},
        {"owned by a Control tab request", false, linked,
         [](test::LinkRig& r) { return std::make_shared<LineClaim>(LineClaim::take(r.link, Use::Audio)); }},
        {"owned by a read", false, linked,
         [](test::LinkRig& r) { return std::make_shared<LineClaim>(LineClaim::take(r.link, Use::Read)); }},
        {"an exchange running below", true, linked,
         [](test::LinkRig& r) { return std::make_shared<ChangerLink::ExchangeScope>(r.link); }},
        {"offline",
         true,
         [] {
             auto rig = std::make_unique<test::LinkRig>();
             rig->peer().faults.silent = true;
             EXPECT_FALSE(rig->connect());
             return rig;
         },
         none},
    };
    for (const Cause& cause : causes) {
        for (Way way : {Way::Wait, Way::IfFree}) {
            if (way == Way::Wait && !cause.forWait)
                continue;
            for (Use use : {Use::Title, Use::Audio, Use::Read}) {
                SCOPED_TRACE(std::string(cause.name) + (way == Way::Wait ? ", wait" : ", if free") + ", use "
                             + std::to_string(int(use)));
                auto rig = cause.make();
                const auto held = cause.hold(*rig);
                const LineTrace before = LineTrace::of(*rig);
                const LineClaim claim = ask(*rig, way, use);
                EXPECT_FALSE(claim);
                EXPECT_EQ(LineTrace::of(*rig), before);
            }
        }
    }
}

// A held claim owns the line for its use and gives it back when it ends, on every road
// out of the handler; a wait for an owned line holds it once the owner lets go.
TEST(LineClaim, AHeldClaimOwnsTheLineUntilItEnds)
{
    test::LinkRig rig;
    ASSERT_TRUE(rig.connect());
    rig.sim.runForMs(1000);

    for (Use use : {Use::Title, Use::Audio, Use::Read}) {
        SCOPED_TRACE(int(use));
        {
            const LineClaim claim = LineClaim::ifFree(rig.link, use);
            ASSERT_TRUE(claim);
            EXPECT_EQ(claim.use(), use);
            EXPECT_EQ(claim.way(), Way::IfFree);
            EXPECT_EQ(rig.shared.TarminalState, int16_t(use));
            EXPECT_TRUE(rig.ui.busyPointer);
            EXPECT_FALSE(rig.link.TM232c.enabled());
        }
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
        EXPECT_FALSE(rig.ui.busyPointer);
        EXPECT_TRUE(rig.link.TM232c.enabled());
    }

    // An early return and an exception give the line back as well.
    const auto handler = [&](bool early, bool fail) {
        const LineClaim claim = LineClaim::wait(rig.link, Use::Title);
        if (!claim || early)
            return;
        if (fail)
            throw std::runtime_error("fault in the handler");
    };
    handler(true, false);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_THROW(handler(false, true), std::runtime_error);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_FALSE(rig.ui.busyPointer);

    // A wait for an owned line runs events until the owner lets go, then holds it.
    std::optional<LineClaim> owner(LineClaim::take(rig.link, Use::Read));
    rig.sim.scheduleMs(40, [&] { owner.reset(); });
    const qint64 start = rig.sim.nowMs();
    const LineClaim waited = LineClaim::wait(rig.link, Use::Audio);
    EXPECT_TRUE(waited);
    EXPECT_EQ(rig.sim.nowMs() - start, 40);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_AUDIO);
}

// Moving a claim hands the hold on: the line is taken once and given back once.
TEST(LineClaim, AMovedClaimGivesTheLineBackOnce)
{
    CountingLine line;
    {
        LineClaim a = LineClaim::take(line, Use::Audio);
        LineClaim b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_TRUE(b);
        LineClaim c;
        c = std::move(b);
        EXPECT_EQ(line.takes, 1);
        EXPECT_EQ(line.releases, 0);
        c.release();
        c.release();
        EXPECT_EQ(line.releases, 1);
        EXPECT_EQ(line.owner, TARMINAL_FREE);
        // A claim moved into a refused one is held by it.
        c = LineClaim::take(line, Use::Title);
        EXPECT_EQ(line.owner, TARMINAL_TITLE);
    }
    EXPECT_EQ(line.takes, 2);
    EXPECT_EQ(line.releases, 2);

    line.free = false;
    EXPECT_FALSE(LineClaim::wait(line, Use::Read));
    EXPECT_FALSE(LineClaim::ifFree(line, Use::Read));
    EXPECT_EQ(line.takes, 2);
    EXPECT_EQ(line.releases, 2);
}
