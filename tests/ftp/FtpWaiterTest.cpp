// The waiter's time bounds: one timer serves every wait, so a wait must still end on its own bound
// whatever an earlier or an enclosing wait left that timer set to.
#include "ftp/FtpWaiter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <thread>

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
    QTimer::singleShot(10, [] {}); // ends a pass
    EXPECT_THROW(waiter.waitUntil(1000,
                                  [&] {
                                      if (++checks == 2)
                                          throw std::runtime_error("unreadable reply");
                                      return false;
                                  }),
                 std::runtime_error);
    EXPECT_FALSE(waiter.waiting());
    // The waiter is usable again.
    QTimer::singleShot(10, [] {}); // ends a pass
    bool woken = false;
    QTimer::singleShot(5, [&] { woken = true; });
    EXPECT_TRUE(waiter.waitUntil(1000, [&] { return woken; }));
}

// A pass ends once it has handled what woke it. A condition met by an event posted to the thread (how a
// host lookup's result and queued signals arrive) must be seen then, not at the wait's bound.
struct Source {
    const char* name;
    std::function<void(bool& met)> arrange; // makes `met` true some time after the wait has begun
};

class WaiterWakes : public ::testing::TestWithParam<Source> {};

TEST_P(WaiterWakes, AConditionMetByAnEventEndsTheWaitLongBeforeItsBound) {
    FtpWaiter waiter;
    bool met = false;
    GetParam().arrange(met);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waiter.waitUntil(8000, [&] { return met; }));
    EXPECT_LT(clock.elapsed(), 4000);
}

void PostFromAnotherThread(std::function<void()> call) {
    std::thread([call = std::move(call)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::QueuedConnection);
    }).detach();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WaiterWakes,
    ::testing::Values(Source{"timer",
                             [](bool& met) {
                                 QTimer::singleShot(30, [&met] { met = true; });
                             }},
                      Source{"queued_call",
                             [](bool& met) {
                                 QMetaObject::invokeMethod(
                                     QCoreApplication::instance(), [&met] { met = true; },
                                     Qt::QueuedConnection);
                             }},
                      // A queued call posts the next one while the posted events are being delivered.
                      Source{"queued_call_from_a_queued_call",
                             [](bool& met) {
                                 QMetaObject::invokeMethod(
                                     QCoreApplication::instance(),
                                     [&met] {
                                         QMetaObject::invokeMethod(
                                             QCoreApplication::instance(), [&met] { met = true; },
                                             Qt::QueuedConnection);
                                     },
                                     Qt::QueuedConnection);
                             }},
                      // As a host lookup's result arrives.
                      Source{"post_from_another_thread",
                             [](bool& met) {
                                 PostFromAnotherThread([&met] { met = true; });
                             }},
                      // A timer's handler posts the call while a pass is handling the timer.
                      Source{"queued_call_from_a_timer",
                             [](bool& met) {
                                 QTimer::singleShot(30, [&met] {
                                     QMetaObject::invokeMethod(
                                         QCoreApplication::instance(), [&met] { met = true; },
                                         Qt::QueuedConnection);
                                 });
                             }}),
    [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

TEST(Waiter, AWaitNestedInAPostedEventLeavesTheOuterWaitItsBound) {
    // The outer wait's pass delivers a queued call that waits itself, met at 300 ms, with a long bound of
    // its own: once it returns, the outer pass goes on blocking, and must end at the outer bound that
    // has passed meanwhile, not at the inner one.
    FtpWaiter waiter;
    bool innerMet = false;
    bool nestedOnce = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            nestedOnce = true;
            bool late = false;
            QTimer::singleShot(300, [&late] { late = true; });
            innerMet = waiter.waitUntil(8000, [&] { return late; });
        },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waiter.waitUntil(200, Never));
    EXPECT_TRUE(nestedOnce);
    EXPECT_TRUE(innerMet);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(waiter.waiting());
}

} // namespace
