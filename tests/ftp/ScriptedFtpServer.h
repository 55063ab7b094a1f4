#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// An FTP server on 127.0.0.1 in the test's own thread. It answers from a script while the client waits
// in its nested event loops, records every line it receives, and plays the server's side of a transfer:
// at "PORT " it connects to the given address at once, as real servers do; at "EPSV" or "PASV", when the
// scripted answer holds "{port}" or "{p1}" and "{p2}", it listens on a fresh loopback port and puts that
// port in the answer. When the client closes the data connection it sends the final reply.
//
// Given a certificate it speaks FTP over TLS as a server: a "234" answer to "AUTH" starts the handshake on
// the control connection, and after an accepted "PROT P" the data connections are TLS too.
class ScriptedFtpServer : public QObject {
    Q_OBJECT
public:
    // What the server does on receiving a command.
    struct Answer {
        QByteArray reply;        // sent as it stands, line ends included; empty: no answer at all
        bool closeAfter = false; // close the control connection after the reply
    };

    ScriptedFtpServer();
    ~ScriptedFtpServer() override;

    quint16 port() const { return m_listener.serverPort(); }

    // The script. The defaults let a whole order through, in either mode.
    QByteArray greeting = "220 Scripted server ready\r\n";
    QMap<QByteArray, Answer> answers; // by verb: the text before the first space, in upper case
    QByteArray finalReply = "226 Transfer complete\r\n";
    // Runs on every received line before the answer, which it may still change.
    std::function<void(const QByteArray& line)> onLine;
    // Replaces the connection made at "PORT "; the hook may call connectData itself, now or later.
    std::function<void(const QHostAddress& address, quint16 port)> onPort;

    // TLS: none while the certificate is null.
    QSslCertificate tlsCertificate;
    QSslKey tlsKey;
    bool startTlsAfterAuth = true; // false: agree to "AUTH TLS" and then go on in clear
    // The data connections' own identity, when it differs from the control connection's.
    QSslCertificate dataTlsCertificate;
    QSslKey dataTlsKey;
    // Sent on the control connection when a data connection's handshake fails.
    QByteArray dataTlsFailureReply = "522 Data connection TLS handshake failed\r\n";

    void connectData(const QHostAddress& address, quint16 port);
    void sendControl(const QByteArray& bytes);
    void closeControl();

    // What the server saw.
    QByteArray received;         // every byte on the control connections
    QByteArrayList lines;        // the same, split at CR LF
    QByteArrayList linesInClear; // those that came before TLS protected the control connection
    QByteArray data;             // every byte on the data connections
    int controlConnections = 0;
    int dataConnections = 0;    // made at "PORT" or accepted on a passive port
    int passivePortsOpened = 0; // at "EPSV" or "PASV"
    bool controlOpen() const { return m_control && m_control->state() == QAbstractSocket::ConnectedState; }
    QHostAddress portAddress; // as the last "PORT " named it
    quint16 portNumber = 0;
    int protectedDataConnections = 0; // data connections whose TLS handshake succeeded

private:
    // Makes the control sockets TLS-capable when the script has a certificate.
    class Listener : public QTcpServer {
    public:
        explicit Listener(ScriptedFtpServer& server) : m_server(server) {}

    protected:
        void incomingConnection(qintptr descriptor) override;

    private:
        ScriptedFtpServer& m_server;
    };

    void acceptControl();
    void openPassivePort(QByteArray& reply);
    void watchData(bool tls);
    void readControl();
    void answer(const QByteArray& line);

    void startServerTls(QTcpSocket& socket, const QSslCertificate& certificate, const QSslKey& key);

    Listener m_listener{*this};
    bool m_dataProtected = false; // "PROT P" accepted
    bool m_dataTlsUp = false;     // the current data connection's handshake succeeded
    std::unique_ptr<QTcpSocket> m_control;
    QByteArray m_pending;
    std::unique_ptr<QTcpSocket> m_data;
    std::unique_ptr<Listener> m_passive;
};
