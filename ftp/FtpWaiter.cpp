#include "ftp/FtpWaiter.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <utility>

FtpWaiter::FtpWaiter() {
    m_bound.setSingleShot(true);
    m_bound.setTimerType(Qt::PreciseTimer);
}

void FtpWaiter::boundPassBy(const QDeadlineTimer& deadline) {
    // The timer is due no later than the bound: left running by an earlier wait it may be due sooner,
    // which only costs one more pass.
    const qint64 left = std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX);
    if (!m_bound.isActive() || m_bound.remainingTime() > left)
        m_bound.start(static_cast<int>(left));
}

namespace {

// Makes a wait the innermost one, and puts the enclosing wait back however it ends (the condition may
// raise) with the timer due by its bound: the enclosing wait's pass goes on once the handler that waited
// returns, and this wait may have moved the timer past that bound.
class Innermost {
public:
    Innermost(const QDeadlineTimer*& current, const QDeadlineTimer& inner, std::function<void()> restore)
        : m_current(current), m_outer(std::exchange(current, &inner)), m_restore(std::move(restore)) {}
    ~Innermost() {
        m_current = m_outer;
        if (m_outer)
            m_restore();
    }
    Innermost(const Innermost&) = delete;
    Innermost& operator=(const Innermost&) = delete;

private:
    const QDeadlineTimer*& m_current;
    const QDeadlineTimer* const m_outer;
    const std::function<void()> m_restore;
};

} // namespace

bool FtpWaiter::waitUntil(int timeoutMs, const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::max(timeoutMs, 1));
    const Innermost innermost(m_innermost, deadline, [this] { boundPassBy(*m_innermost); });
    // A pass, unlike a QEventLoop quit from a slot, needs no wake-up write and no extra poll to end: it
    // returns once it has handled what woke it. Events posted to the thread are the exception: Qt's own
    // dispatcher delivers them at the start of the next pass, which would then block, so they are
    // delivered here first. One posted after that still wakes the pass's poll.
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents();
        if (done())
            return true;
        boundPassBy(deadline);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
