// The waiter's time bounds: one timer serves every wait, so a wait must still end on its own bound
// whatever an earlier or an enclosing wait left that timer set to.
#include "ftp/FtpWaiter.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const auto Never = [] {
    return false;
};

struct Bounds {
    int firstMs;
    int secondMs;
};

class WaiterBounds : public ::testing::TestWithParam<Bounds> {};

TEST_P(WaiterBounds, EachOfTwoWaitsInARowEndsOnItsOwnBound) {
    FtpWaiter waiter;
    for (const int bound : {GetParam().firstMs, GetParam().secondMs}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(waiter.waitUntil(bound, Never));
        EXPECT_GE(clock.elapsed(), bound);
        EXPECT_LT(clock.elapsed(), bound + 1000);
    }
}

// A long wait then a short one (the timer is still set far ahead), and a short one then a long one.
INSTANTIATE_TEST_SUITE_P(Orders, WaiterBounds, ::testing::Values(Bounds{1500, 100}, Bounds{100, 400}));

TEST(Waiter, AWaitNestedInAShorterOneGivesTheOuterItsEndOnceItReturns) {
    FtpWaiter waiter;
    QElapsedTimer clock;
    clock.start();
    bool innerMet = true;
    bool nestedOnce = false;
    // While the outer wait (200 ms) runs, a handler waits 600 ms for something that never comes.
    QTimer::singleShot(20, [&] {
        nestedOnce = true;
        innerMet = waiter.waitUntil(600, Never);
    });
    EXPECT_FALSE(waiter.waitUntil(200, Never));
    EXPECT_TRUE(nestedOnce);
    EXPECT_FALSE(innerMet);
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_LT(clock.elapsed(), 1600);
    EXPECT_FALSE(waiter.waiting());
}

TEST(Waiter, AConditionThatRaisesLeavesNoWaitBehind) {
    FtpWaiter waiter;
    int checks = 0;
    QTimer::singleShot(10, [&] { waiter.wake(); });
    EXPECT_THROW(waiter.waitUntil(1000,
                                  [&] {
                                      if (++checks == 2)
                                          throw std::runtime_error("unreadable reply");
                                      return false;
                                  }),
                 std::runtime_error);
    EXPECT_FALSE(waiter.waiting());
    // The waiter is usable again.
    QTimer::singleShot(10, [&] { waiter.wake(); });
    bool woken = false;
    QTimer::singleShot(5, [&] { woken = true; });
    EXPECT_TRUE(waiter.waitUntil(1000, [&] { return woken; }));
}

} // namespace
