#include "link/FormBusy.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tarvex;

// The mark stays set while any scope holds it: a nested scope that ends, or one that ends
// before an older one (the input lock of a disc choice), never clears another's mark.
TEST(FormBusy, TheMarkStaysWhileAnyScopeHoldsIt)
{
    BusyMark mark;
    EXPECT_FALSE(mark);
    {
        const FormBusyScope outer(mark);
        {
            const FormBusyScope inner(mark);
            EXPECT_TRUE(mark);
        }
        EXPECT_TRUE(mark) << "the inner scope leaves the outer mark set";
    }
    EXPECT_FALSE(mark);

    std::optional<FormBusyScope> first(std::in_place, mark);
    std::optional<FormBusyScope> second(std::in_place, mark);
    first.reset();
    EXPECT_TRUE(mark) << "out of order: the later scope still holds it";
    second.reset();
    EXPECT_FALSE(mark);
}
