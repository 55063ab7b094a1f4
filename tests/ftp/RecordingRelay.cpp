/*
 * Accepts loopback connections and joins each to a new connection to the target given by
 * setTarget, copying bytes both ways and appending them to towardTarget and fromTarget. Bytes that
 * arrive before the outgoing connection is up wait in the pair's pendingForFar and are sent on
 * connected. Each pair is owned by m_pairs and lives until the relay is destroyed.
 */
#include "RecordingRelay.h"

#include <utility>

RecordingRelay::RecordingRelay() {
    // Port 0 lets the system pick a free port; port() reports it.
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &RecordingRelay::accept);
}

RecordingRelay::~RecordingRelay() {
    for (const auto& pair : m_pairs) {
        // Cuts the handlers from the sockets, so signals they emit while m_pairs is destroyed
        // reach nothing of this relay.
        pair->near->disconnect(this);
        pair->far->disconnect(this);
    }
}

void RecordingRelay::setTarget(const QHostAddress& address, quint16 port) {
    m_targetAddress = address;
    m_targetPort = port;
}

void RecordingRelay::accept() {
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        // The listener parents each accepted socket; clearing that leaves the unique_ptr as its
        // only owner.
        socket->setParent(nullptr);
        ++connections;
        auto pair = std::make_unique<Pair>();
        Pair* const p = pair.get();
        p->near.reset(socket);
        p->far = std::make_unique<QTcpSocket>();
        connect(p->near.get(), &QTcpSocket::readyRead, this, [this, p] {
            const QByteArray bytes = p->near->readAll();
            towardTarget += bytes;
            if (p->far->state() == QAbstractSocket::ConnectedState)
                p->far->write(bytes);
            else
                p->pendingForFar += bytes;
        });
        connect(p->far.get(), &QTcpSocket::connected, this, [p] {
            p->far->write(std::exchange(p->pendingForFar, {}));
            // If the client already closed while the target connection was pending, the close is
            // passed on once the held bytes are written.
            if (p->near->state() == QAbstractSocket::UnconnectedState)
                p->far->disconnectFromHost();
        });
        connect(p->far.get(), &QTcpSocket::readyRead, this, [this, p] {
            const QByteArray bytes = p->far->readAll();
            fromTarget += bytes;
            p->near->write(bytes);
        });
        connect(p->near.get(), &QTcpSocket::disconnected, this, [this, p] {
            const QByteArray rest = p->near->readAll();
            towardTarget += rest;
            if (p->far->state() == QAbstractSocket::ConnectedState) {
                p->far->write(rest);
                p->far->disconnectFromHost();
            } else {
                // The close itself is then passed on by the connected handler.
                p->pendingForFar += rest;
            }
        });
        connect(p->far.get(), &QTcpSocket::disconnected, this, [this, p] {
            const QByteArray rest = p->far->readAll();
            fromTarget += rest;
            p->near->write(rest);
            p->near->disconnectFromHost();
        });
        // Any error other than the target closing aborts the client's side; an orderly close from
        // the target is handled by disconnected.
        connect(p->far.get(), &QTcpSocket::errorOccurred, this, [p](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                p->near->abort();
        });
        p->far->connectToHost(m_targetAddress, m_targetPort);
        m_pairs.push_back(std::move(pair));
    }
}
