#include "ftp/FtpDataConnection.h"

#include "ftp/FtpErrors.h"
#include "ftp/FtpTls.h"
#include "ftp/FtpWaiter.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace {

QString SocketErrorText(int number, const QString& description) {
    return QStringLiteral("%1:%2").arg(number).arg(description);
}

} // namespace

FtpDataConnection::FtpDataConnection(FtpWaiter& waiter) : m_waiter(waiter) {}

FtpDataConnection::~FtpDataConnection() {
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    if (m_listener)
        m_listener->close();
}

void FtpDataConnection::useTls(const QSslConfiguration& configuration, const QString& peerName) {
    m_tls = configuration;
    m_tlsPeerName = peerName;
}

const QSslSocket* FtpDataConnection::tlsSocket() const {
    const auto* const tls = qobject_cast<const QSslSocket*>(m_socket.get());
    return tls && tls->isEncrypted() ? tls : nullptr;
}

quint16 FtpDataConnection::listen(const QHostAddress& local) {
    m_listener = std::make_unique<ftptls::DataListener>(m_tls.has_value());
    m_listener->setListenBacklogSize(1);
    m_listener->setProxy(QNetworkProxy::NoProxy);
    if (!m_listener->listen(local, 0)) {
        const QString text = SocketErrorText(m_listener->serverError(), m_listener->errorString());
        m_listener.reset();
        throw ESockError(text);
    }
    return m_listener->serverPort();
}

void FtpDataConnection::takePendingConnections(const QHostAddress& peer) {
    while (m_listener && m_listener->hasPendingConnections()) {
        std::unique_ptr<QTcpSocket> candidate(m_listener->nextPendingConnection());
        candidate->setParent(nullptr); // it must outlive the listener
        if (candidate->peerAddress().isEqual(peer, QHostAddress::TolerantConversion)) {
            adopt(std::move(candidate));
            m_listener->close();
            m_listener.reset();
            return;
        }
        // Whoever reaches the port before the server must not receive the file.
        candidate->abort();
    }
}

void FtpDataConnection::adopt(std::unique_ptr<QTcpSocket> socket) {
    m_socket = std::move(socket);
    // Every wait looks at the socket after each event-loop pass, so only what the socket would not
    // remember is recorded here.
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this,
            [this](qint64 bytes) { m_writtenPieces.push_back(bytes); });
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // Only the read without waiting before the close (send()) reports a timeout, when nothing was
        // there to read; every other wait is our own and bounded, so no other timeout comes from the socket.
        if (error == QAbstractSocket::SocketTimeoutError)
            return;
        if (!m_failed) {
            m_failed = true;
            m_error = error;
            m_errorText = m_socket->errorString();
        }
    });
    if (auto* const tls = qobject_cast<QSslSocket*>(m_socket.get()))
        connect(tls, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { m_sslErrors += errors; });
}

bool FtpDataConnection::accept(const QHostAddress& peer, int timeoutMs,
                               const std::function<bool()>& interrupted) {
    bool stopped = false;
    const bool done = m_waiter.waitUntil(timeoutMs, [&] {
        takePendingConnections(peer);
        if (m_socket)
            return true;
        stopped = interrupted();
        return stopped;
    });
    if (!done)
        throw ESockError(QStringLiteral("Timed out waiting for the server's data connection"));
    if (stopped)
        return false;
    return secure(timeoutMs, interrupted);
}

bool FtpDataConnection::connectTo(const QHostAddress& address, quint16 port, int timeoutMs,
                                  const std::function<bool()>& interrupted) {
    // With TLS the socket must be able to start the handshake later, once the server expects it.
    adopt(m_tls ? std::make_unique<ftptls::DataSocket>() : std::make_unique<QTcpSocket>());
    QTcpSocket* const socket = m_socket.get();
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->connectToHost(address, port);
    bool stopped = false;
    const bool done = m_waiter.waitUntil(timeoutMs, [&] {
        if (m_failed || socket->state() == QAbstractSocket::ConnectedState ||
            socket->state() == QAbstractSocket::UnconnectedState)
            return true;
        stopped = interrupted();
        return stopped;
    });
    const QString where = QStringLiteral("%1:%2").arg(address.toString()).arg(port);
    if (!done) {
        socket->abort();
        throw ESockError(QStringLiteral("Timed out connecting to the server's data port %1").arg(where));
    }
    if (stopped) {
        socket->abort();
        return false;
    }
    if (socket->state() == QAbstractSocket::ConnectedState && !m_failed)
        return true;
    socket->abort();
    if (m_error == QAbstractSocket::ConnectionRefusedError)
        throw ESockError(QStringLiteral("The server's data port %1 refused the connection").arg(where));
    throw ESockError(QStringLiteral("The data connection to %1 failed: %2")
                         .arg(where, SocketErrorText(m_error, m_errorText)));
}

bool FtpDataConnection::secure(int timeoutMs, const std::function<bool()>& interrupted) {
    if (!m_tls)
        return true;
    auto* const tls = qobject_cast<QSslSocket*>(m_socket.get());
    if (!tls)
        throw ESockError(QStringLiteral("The data connection cannot be protected"));
    tls->setSslConfiguration(*m_tls);
    tls->setPeerVerifyName(m_tlsPeerName);
    tls->startClientEncryption();
    bool stopped = false;
    const bool done = m_waiter.waitUntil(timeoutMs, [&] {
        if (tls->isEncrypted() || m_failed || tls->state() != QAbstractSocket::ConnectedState)
            return true;
        stopped = interrupted();
        return stopped;
    });
    if (!done) {
        m_socket->abort();
        throw ESockError(QStringLiteral("Timed out in the TLS handshake on the data connection"));
    }
    if (stopped)
        return false;
    if (!tls->isEncrypted()) {
        const QString reason = m_failed ? m_errorText : QStringLiteral("the server closed the connection");
        m_socket->abort();
        throw ESockError(ftptls::HandshakeFailureText(m_sslErrors, reason, m_tlsPeerName,
                                                      QStringLiteral(" on the data connection")));
    }
    return true;
}

void FtpDataConnection::reportPieces(const std::function<void(qint64)>& sent,
                                     const std::function<void(qint64)>& received) {
    // Notifications may open modal boxes, whose loops record further pieces: take the list first.
    const std::vector<qint64> pieces = std::exchange(m_writtenPieces, {});
    for (const qint64 piece : pieces)
        sent(piece);
    if (m_socket && m_socket->isOpen() && m_socket->bytesAvailable() > 0) {
        const qint64 count = m_socket->readAll().size();
        if (count > 0)
            received(count);
    }
}

void FtpDataConnection::raiseOnSocketFailure(bool expectOpen) const {
    if (m_failed && m_error != QAbstractSocket::RemoteHostClosedError)
        throw ESockError(SocketErrorText(m_error, m_errorText));
    if (expectOpen && (m_failed || m_socket->state() != QAbstractSocket::ConnectedState))
        throw ESockError(QStringLiteral("The server closed the data connection before all data were sent"));
}

bool FtpDataConnection::waitForProgress(int timeoutMs, const std::function<bool()>& ready) {
    if (!m_waiter.waitUntil(timeoutMs, ready)) {
        m_socket->abort();
        throw ESockError(QStringLiteral("Timed out sending data to the server"));
    }
    return true;
}

bool FtpDataConnection::send(QIODevice& source, int timeoutMs, const std::function<bool()>& interrupted,
                             const std::function<void(qint64)>& sent,
                             const std::function<void(qint64)>& received) {
    bool atEnd = false;
    bool stopped = false;
    // What is left of a file to send (as it was when the send began); -1 for a stream.
    qint64 left = source.isSequential() ? -1 : std::max<qint64>(source.size() - source.pos(), 0);
    // Something to act on: a piece to report, room in the socket, the end of the data, or trouble.
    const auto actionable = [&] {
        if (!m_writtenPieces.empty() || m_socket->bytesAvailable() > 0 || m_failed ||
            m_socket->state() != QAbstractSocket::ConnectedState)
            return true;
        if (atEnd ? m_socket->bytesToWrite() == 0 : m_socket->bytesToWrite() < QueuedLimit)
            return true;
        stopped = interrupted();
        return stopped;
    };
    for (;;) {
        reportPieces(sent, received);
        raiseOnSocketFailure(true);
        if (!atEnd && m_socket->bytesToWrite() < QueuedLimit) {
            // A fresh block each time, handed over whole: the socket keeps a reference to it in its write
            // buffer instead of copying its bytes there. No larger than what is left of a file, so that an
            // order takes one read of its own size and its end needs no read of its own.
            const qint64 size = left < 0 ? BlockSize : std::min(BlockSize, left);
            if (size == 0) {
                atEnd = true;
                continue;
            }
            QByteArray block(size, Qt::Uninitialized);
            const qint64 count = source.read(block.data(), size);
            if (count < 0)
                throw EInOutError(QStringLiteral("Cannot read the local file: %1").arg(source.errorString()));
            if (count == 0) {
                atEnd = true;
            } else {
                if (left > 0)
                    left -= count;
                block.truncate(count);
                if (m_socket->write(block) != count)
                    throw ESockError(SocketErrorText(m_socket->error(), m_socket->errorString()));
            }
            continue;
        }
        if (atEnd && m_socket->bytesToWrite() == 0)
            break;
        waitForProgress(timeoutMs, actionable);
        if (stopped)
            return false;
    }

    // The orderly close (no reset) tells the server where the data end. A socket closed with bytes unread
    // is reset instead, so what the server has already sent is read first, without waiting: a TLS 1.3
    // server's session tickets, which vsftpd would otherwise meet with "426 Failure reading network
    // stream" for the whole upload.
    if (m_tls)
        m_socket->waitForReadyRead(0);
    m_socket->disconnectFromHost();
    waitForProgress(timeoutMs, [&] {
        if (m_failed || m_socket->state() == QAbstractSocket::UnconnectedState)
            return true;
        stopped = interrupted();
        return stopped;
    });
    reportPieces(sent, received);
    if (stopped)
        return false;
    raiseOnSocketFailure(false);
    return true;
}
