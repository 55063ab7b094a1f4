/*
 * Plays an FTP server from the answers map: readControl cuts control bytes into CR LF lines,
 * answer picks each reply by verb and acts on PORT, EPSV/PASV, AUTH and PROT, and data connections
 * are made by connectData or accepted on a one-shot passive listener. One control and one data
 * connection are current at a time; a newer one replaces the older after its signals are cut from
 * this object. watchData counts each data connection, collects its bytes and sends finalReply when
 * it closes. m_dataProtected follows the last PROT, and m_dataTlsUp tracks the current data
 * connection's handshake.
 */
#include "ScriptedFtpServer.h"

#include <QList>
#include <QSslConfiguration>
#include <QSslSocket>

#include <utility>

ScriptedFtpServer::ScriptedFtpServer() {
    // QUIT closes the control connection after its reply; the EPSV and PASV replies hold
    // placeholders that openPassivePort fills with a real port.
    answers = {
        {"USER", {"331 Password required\r\n"}},
        {"PASS", {"230 Logged in\r\n"}},
        {"CWD", {"250 Directory changed\r\n"}},
        {"TYPE", {"200 Type set to L 8\r\n"}},
        {"ALLO", {"202 No storage allocation necessary\r\n"}},
        {"PORT", {"200 PORT command successful\r\n"}},
        {"APPE", {"150 Opening data connection\r\n"}},
        {"QUIT", {"221 Goodbye\r\n", true}},
        {"AUTH", {"234 AUTH TLS successful\r\n"}},
        {"PBSZ", {"200 PBSZ=0 successful\r\n"}},
        {"PROT", {"200 Protection set to Private\r\n"}},
        {"EPSV", {"229 Entering Extended Passive Mode (|||{port}|)\r\n"}},
        {"PASV", {"227 Entering Passive Mode (127,0,0,1,{p1},{p2})\r\n"}},
    };
    // Port 0 lets the system pick a free port; port() reports it.
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &ScriptedFtpServer::acceptControl);
}

ScriptedFtpServer::~ScriptedFtpServer() {
    // Cuts this object's handlers before the unique_ptrs delete the sockets, so nothing of a
    // half-destroyed server runs.
    if (m_control)
        m_control->disconnect(this);
    if (m_data)
        m_data->disconnect(this);
}

void ScriptedFtpServer::Listener::incomingConnection(qintptr descriptor) {
    // A QSslSocket is made only when a certificate is set, which startServerTls relies on; the
    // socket starts parented to the listener.
    QTcpSocket* const socket = m_server.tlsCertificate.isNull() ? new QTcpSocket(this) : new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    addPendingConnection(socket);
}

void ScriptedFtpServer::startServerTls(QTcpSocket& socket, const QSslCertificate& certificate,
                                       const QSslKey& key) {
    // Callers pass only QSslSockets: AUTH checks with qobject_cast, and the data paths require a
    // non-null certificate, with which Listener and connectData make QSslSockets.
    auto& tls = static_cast<QSslSocket&>(socket);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // The client is not asked to prove its identity.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setSslConfiguration(configuration);
    tls.startServerEncryption();
}

void ScriptedFtpServer::acceptControl() {
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        socket->setParent(nullptr);
        // A new control connection replaces the old one: its signals are cut, the reset deletes
        // it, and a half line and the PROT state from the old connection are dropped.
        if (m_control)
            m_control->disconnect(this);
        m_control.reset(socket);
        m_pending.clear();
        m_dataProtected = false;
        ++controlConnections;
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedFtpServer::readControl);
        if (!greeting.isEmpty())
            socket->write(greeting);
    }
}

void ScriptedFtpServer::readControl() {
    const QByteArray bytes = m_control->readAll();
    received += bytes;
    m_pending += bytes;
    // Example: m_pending "USER a\r\nPA" answers "USER a" and keeps "PA" until more arrives.
    for (qsizetype end; (end = m_pending.indexOf("\r\n")) >= 0;) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        lines.append(line);
        // Encryption is judged when the line is handled, so the AUTH line itself counts as in
        // clear.
        const auto* const tls = qobject_cast<QSslSocket*>(m_control.get());
        if (!tls || !tls->isEncrypted())
            linesInClear.append(line);
        answer(line);
        // Once an answer has closed the connection, the remaining lines stay unanswered in
        // m_pending.
        if (m_control->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void ScriptedFtpServer::answer(const QByteArray& line) {
    // Example: "port 127,0,0,1,4,1" gives the verb "PORT".
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    // The hook may still change the script for this very line.
    if (onLine)
        onLine(line);
    // Unscripted verbs get 502; the answer is a copy, so filling placeholders leaves the script as
    // it was.
    Answer response = answers.value(verb, Answer{"502 Command not implemented\r\n"});
    // A scripted reply with a fixed port opens no listener.
    if ((verb == "EPSV" || verb == "PASV") &&
        (response.reply.contains("{port}") || response.reply.contains("{p1}")))
        openPassivePort(response.reply);
    if (verb == "PORT") {
        const QList<QByteArray> numbers = line.mid(space + 1).split(',');
        if (numbers.size() == 6) {
            quint32 address = 0;
            for (int i = 0; i < 4; ++i)
                address = (address << 8) | numbers[i].toUInt();
            portAddress = QHostAddress(address);
            portNumber = static_cast<quint16>(numbers[4].toUInt() * 256 + numbers[5].toUInt());
            if (onPort)
                onPort(portAddress, portNumber);
            else
                connectData(portAddress, portNumber);
        }
    }
    if (!response.reply.isEmpty())
        m_control->write(response.reply);
    // Any 2xx reply counts as agreement; the handshake after AUTH starts only once the reply has
    // been written in clear.
    const bool agreed = response.reply.startsWith('2');
    if (verb == "AUTH" && agreed && startTlsAfterAuth && qobject_cast<QSslSocket*>(m_control.get()))
        startServerTls(*m_control, tlsCertificate, tlsKey);
    if (verb == "PROT")
        m_dataProtected = agreed && line.mid(space + 1).trimmed().toUpper() == "P";
    if (response.closeAfter)
        closeControl();
}

void ScriptedFtpServer::openPassivePort(QByteArray& reply) {
    // Replaces any earlier passive listener; a backlog of 1 suits the single connection it takes.
    m_passive = std::make_unique<Listener>(*this);
    m_passive->setListenBacklogSize(1);
    m_passive->listen(QHostAddress::LocalHost, 0);
    ++passivePortsOpened;
    const quint16 port = m_passive->serverPort();
    // Example: port 50000 gives {p1} 195 and {p2} 80, since 195*256+80 = 50000.
    reply.replace("{port}", QByteArray::number(port))
        .replace("{p1}", QByteArray::number(port >> 8))
        .replace("{p2}", QByteArray::number(port & 0xFF));
    connect(m_passive.get(), &QTcpServer::newConnection, this, [this] {
        QTcpSocket* const socket = m_passive->nextPendingConnection();
        if (!socket)
            return;
        socket->setParent(nullptr);
        // One connection per port, as servers do.
        m_passive->close();
        if (m_data)
            m_data->disconnect(this);
        m_data.reset(socket);
        // Whether the data connection uses TLS is decided when it is accepted, from the PROT state
        // at that moment.
        const bool tls = m_dataProtected && !tlsCertificate.isNull();
        watchData(tls);
        if (tls) {
            const bool own = !dataTlsCertificate.isNull();
            startServerTls(*socket, own ? dataTlsCertificate : tlsCertificate, own ? dataTlsKey : tlsKey);
        }
    });
}

void ScriptedFtpServer::connectData(const QHostAddress& address, quint16 port) {
    if (m_data)
        m_data->disconnect(this);
    const bool tls = m_dataProtected && !tlsCertificate.isNull();
    // The server connects out in active mode, yet still takes the server's side of the TLS
    // handshake.
    m_data = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    QTcpSocket* const socket = m_data.get();
    if (tls)
        connect(socket, &QTcpSocket::connected, this, [this, socket] {
            const bool own = !dataTlsCertificate.isNull();
            startServerTls(*socket, own ? dataTlsCertificate : tlsCertificate, own ? dataTlsKey : tlsKey);
        });
    watchData(tls);
    socket->connectToHost(address, port);
}

void ScriptedFtpServer::watchData(bool tls) {
    QTcpSocket* const socket = m_data.get();
    // Reset for each data connection, so an earlier success does not count for this one.
    m_dataTlsUp = false;
    ++dataConnections;
    if (tls) {
        auto* const tlsSocket = static_cast<QSslSocket*>(socket);
        connect(tlsSocket, &QSslSocket::encrypted, this, [this] {
            ++protectedDataConnections;
            m_dataTlsUp = true;
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] {
            // std::exchange empties the failure reply, so it is sent at most once until the script
            // sets it again.
            if (!m_dataTlsUp && m_control && !dataTlsFailureReply.isEmpty())
                m_control->write(std::exchange(dataTlsFailureReply, {}));
        });
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { data += socket->readAll(); });
    // Bytes still unread at the close are collected before the final reply is sent.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, tls] {
        data += socket->readAll();
        // A data connection that never got its protection carried nothing to report on.
        if (m_control && !finalReply.isEmpty() && (!tls || m_dataTlsUp))
            m_control->write(finalReply);
    });
}

void ScriptedFtpServer::sendControl(const QByteArray& bytes) {
    // Does nothing without a control connection.
    if (m_control)
        m_control->write(bytes);
}

void ScriptedFtpServer::closeControl() {
    if (!m_control)
        return;
    // flush writes what it can at once; disconnectFromHost then closes once the rest of the buffer
    // is written.
    m_control->flush();
    m_control->disconnectFromHost();
}
