#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// The one way the client waits. A wait is a run of nested event-loop passes: the window stays live,
// and every pass ends when something the client watches happens (the watching slots call wake()) or
// the time bound passes. The condition is checked between passes, in our own frames, so it may raise.
class FtpWaiter {
public:
    FtpWaiter();
    FtpWaiter(const FtpWaiter&) = delete;
    FtpWaiter& operator=(const FtpWaiter&) = delete;

    // Ends the current pass so that the condition is checked again. Does nothing outside a wait.
    void wake() {
        if (m_loop)
            m_loop->quit();
    }
    bool waiting() const { return m_loop != nullptr; }

    // Returns true once done() holds, false when timeoutMs passed first.
    bool waitUntil(int timeoutMs, const std::function<bool()>& done);

private:
    bool runPasses(QEventLoop& loop, const QDeadlineTimer& deadline, const std::function<bool()>& done);

    QEventLoop* m_loop = nullptr; // the innermost wait's
    // A wait takes a few passes and an exchange a dozen waits; these serve them all instead of a new loop
    // and timer for each. A wait nested in another (a handler that waits during a wait) has its own loop.
    QEventLoop m_firstLoop;
    QTimer m_bound; // ends the innermost pass when its wait's time is up
};
