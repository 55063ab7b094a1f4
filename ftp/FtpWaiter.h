#pragma once

#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

// The one way the client waits. A wait is a run of nested event-loop passes: the window stays live,
// and each pass blocks until something happens (a socket is ready, a timer is due, an event is posted),
// handles it and returns, so the condition is checked after everything that may have changed it. A
// timer ends a pass that has nothing else to handle at the wait's bound. The condition is checked
// between passes, in our own frames, so it may raise.
class FtpWaiter {
public:
    FtpWaiter();
    FtpWaiter(const FtpWaiter&) = delete;
    FtpWaiter& operator=(const FtpWaiter&) = delete;

    bool waiting() const { return m_innermost != nullptr; }

    // Returns true once done() holds, false when timeoutMs passed first.
    bool waitUntil(int timeoutMs, const std::function<bool()>& done);

private:
    void boundPassBy(const QDeadlineTimer& deadline);

    const QDeadlineTimer* m_innermost = nullptr; // the bound of the innermost wait in progress
    // One timer serves every wait instead of a new one for each of an exchange's dozen waits. A wait
    // nested in another (a handler that waits during a wait) moves it and puts it back when it ends.
    QTimer m_bound;
};
