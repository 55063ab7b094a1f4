#include "ftp/FtpWaiter.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Puts the outer wait's loop back in place however the inner wait ends: the condition may raise.
class CurrentLoop {
public:
    CurrentLoop(QEventLoop*& current, QEventLoop* inner)
        : m_current(current), m_outer(std::exchange(current, inner)) {}
    ~CurrentLoop() { m_current = m_outer; }
    CurrentLoop(const CurrentLoop&) = delete;
    CurrentLoop& operator=(const CurrentLoop&) = delete;

private:
    QEventLoop*& m_current;
    QEventLoop* const m_outer;
};

} // namespace

FtpWaiter::FtpWaiter() {
    m_bound.setSingleShot(true);
    m_bound.setTimerType(Qt::PreciseTimer);
    // Outside a wait (the timer of an ended wait may still run) this does nothing.
    QObject::connect(&m_bound, &QTimer::timeout, &m_bound, [this] { wake(); });
}

bool FtpWaiter::waitUntil(int timeoutMs, const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::max(timeoutMs, 1));
    if (done())
        return true;
    if (!m_loop)
        return runPasses(m_firstLoop, deadline, done);
    QEventLoop nested;
    const bool met = runPasses(nested, deadline, done);
    // The outer wait looks at its own bound again: the timer may have served this one past it.
    wake();
    return met;
}

bool FtpWaiter::runPasses(QEventLoop& loop, const QDeadlineTimer& deadline,
                          const std::function<bool()>& done) {
    const CurrentLoop current(m_loop, &loop);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // The timer is due no later than this wait's bound: left running by an earlier wait it may be due
        // sooner, which only costs one more pass.
        const qint64 left = std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX);
        if (!m_bound.isActive() || m_bound.remainingTime() > left)
            m_bound.start(static_cast<int>(left));
        loop.exec();
    }
    return true;
}
