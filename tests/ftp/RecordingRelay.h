#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

// A TCP relay on 127.0.0.1 in the test's own thread, to stand between a client and a server and keep
// every byte that passes, as a listener on the path would see it. Each connection that it accepts is
// joined to a new connection to the target; closes pass through in both directions.
class RecordingRelay : public QObject {
    Q_OBJECT
public:
    RecordingRelay();
    ~RecordingRelay() override;

    quint16 port() const { return m_listener.serverPort(); }
    // Where the connections go; set before they come (a data connection's target may be learnt late).
    void setTarget(const QHostAddress& address, quint16 port);

    QByteArray towardTarget; // what the connecting side sent, every connection in turn
    QByteArray fromTarget;   // what the target sent back
    int connections = 0;

private:
    struct Pair {
        std::unique_ptr<QTcpSocket> near; // accepted
        std::unique_ptr<QTcpSocket> far;  // to the target
        QByteArray pendingForFar;
    };
    void accept();

    QTcpServer m_listener;
    QHostAddress m_targetAddress;
    quint16 m_targetPort = 0;
    std::vector<std::unique_ptr<Pair>> m_pairs;
};
