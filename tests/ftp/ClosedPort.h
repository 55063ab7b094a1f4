#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QtGlobal>

// A loopback port on which nothing listens, so that a connection to it is refused.
quint16 ClosedPort();

// A loopback port that never answers a connection while this object lives: a listener whose queue is
// full and that accepts nothing, so that the system drops further attempts without an answer.
class UnansweredPort {
public:
    UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    quint16 port() const { return m_listener.serverPort(); }
    // Whether the connection that fills the queue was made; without it the port may still answer.
    bool full() const { return m_occupant.state() == QAbstractSocket::ConnectedState; }

private:
    QTcpServer m_listener;
    QTcpSocket m_occupant;
};
