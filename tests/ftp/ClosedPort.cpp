/*
 * Gives tests a refused loopback port, by listening on a system-chosen port and then closing it,
 * and an unanswered one, by filling a paused listener's zero-length queue.
 */
#include "ClosedPort.h"

#include <QTcpServer>

quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

UnansweredPort::UnansweredPort() {
    m_listener.setListenBacklogSize(0);
    m_listener.listen(QHostAddress::LocalHost, 0);
    m_listener.pauseAccepting();
    m_occupant.connectToHost(QHostAddress::LocalHost, m_listener.serverPort());
    m_occupant.waitForConnected(5000);
}
