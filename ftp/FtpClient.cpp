#include "ftp/FtpClient.h"

#include "ftp/FtpDataConnection.h"
#include "ftp/FtpErrors.h"
#include "ftp/FtpPassiveReply.h"
#include "platform/Cp1252.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// A buffered (TLS) socket reads at most this much ahead of the reply reader; unbuffered, the reader takes
// everything at once and its own caps bound what a server can make it hold.
constexpr qint64 ControlReadBufferSize = 256 * 1024;

bool InRange(int code, int low, int high) {
    return code >= low && code <= high;
}

QString SocketErrorText(int number, const QString& description) {
    return QStringLiteral("%1:%2").arg(number).arg(description);
}

// The command's bytes in code page 1252 followed by the line end, or nothing when a character has no
// byte there: the server must not receive a silently altered name or password. Every character with a
// byte there is a single UTF-16 unit, so the units are mapped one by one, into bytes sized once.
std::optional<QByteArray> EncodeCp1252Line(const QString& text) {
    QByteArray bytes(text.size() + 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        const std::optional<unsigned char> byte = platform::Cp1252FromUnicode(c.unicode());
        if (!byte)
            return std::nullopt;
        *out++ = static_cast<char>(*byte);
    }
    out[0] = '\r';
    out[1] = '\n';
    return bytes;
}

bool IsReservedInvalidName(QString name) {
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.compare(QLatin1String("invalid"), Qt::CaseInsensitive) == 0 ||
           name.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive);
}

QString LocalFileErrorText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open the local file \"%1\": %2").arg(path, reason);
}

bool IsPositiveCompletion(const FtpReply& reply) {
    return InRange(reply.code(), 200, 299);
}

// A refusal that the server sends when it gives up on a data connection comes this soon.
constexpr int ServerRefusalGraceMs = 5000;

} // namespace

qint64 LocalFileSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(LocalFileErrorText(path, file.errorString()));
    return file.size();
}

FtpClient::FtpClient(QObject* parent) : QObject(parent) {}

FtpClient::~FtpClient() {
    if (!m_lookupDone && m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    if (m_control) {
        m_control->disconnect(this);
        m_control->abort();
    }
}

bool FtpClient::Connected() const {
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

void FtpClient::refuseWhileWaiting() const {
    // A handler run by the event loop during one of our waits must not start a second exchange on the
    // same connection.
    if (m_waiter.waiting())
        throw std::logic_error("The FTP client is busy with another operation");
}

void FtpClient::Connect() {
    refuseWhileWaiting();
    if (Connected())
        throw std::logic_error("The FTP client is already connected");
    closeControlConnection();
    notifyDisconnect();
    m_tlsRequired = Tls == FtpTlsMode::Required;
    m_tlsUp = false;
    std::exception_ptr failure;
    try {
        if (m_tlsRequired && !QSslSocket::supportsSsl())
            throw ESockError(QStringLiteral("TLS is not available: no TLS library could be loaded (%1)")
                                 .arg(QSslSocket::sslLibraryVersionString()));
        // An authority file that cannot be read stops the order before anything is sent.
        if (m_tlsRequired)
            m_tlsConfiguration = ftptls::ClientConfiguration(TlsCaCertificates, TlsCaFile);
        openControlConnection(lookUpHost());
        logIn();
        if (OnConnect)
            OnConnect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        closeAfterFailure();
        std::rethrow_exception(failure);
    }
}

QHostAddress FtpClient::lookUpHost() {
    const QString host = Host;
    // Names under "invalid" never resolve (RFC 6761), so asking a name server about them would only
    // send a query off the machine for a known answer.
    if (IsReservedInvalidName(host))
        throw ESockError(QStringLiteral("Null Remote Address"));
    // An address written out needs no lookup: asking for one would only hand it to a worker thread and back.
    if (const QHostAddress literal(host); literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal;
    const unsigned generation = ++m_lookupGeneration;
    m_lookupDone = false;
    m_lookupResult = QHostInfo();
    m_lookupId = QHostInfo::lookupHost(host, this, [this, generation](const QHostInfo& info) {
        if (generation != m_lookupGeneration)
            return;
        m_lookupResult = info;
        m_lookupDone = true;
    });
    if (!m_waiter.waitUntil(m_timeouts.lookupMs, [this] { return m_lookupDone; })) {
        QHostInfo::abortHostLookup(m_lookupId);
        ++m_lookupGeneration;
        throw ESockError(QStringLiteral("Timed out looking up %1").arg(host));
    }
    for (const QHostAddress& address : m_lookupResult.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    throw ESockError(QStringLiteral("Null Remote Address"));
}

void FtpClient::openControlConnection(const QHostAddress& address) {
    m_reader.clear();
    m_controlReadFailure = nullptr;
    m_controlFailed = false;
    if (m_tlsRequired)
        m_control = std::make_unique<QSslSocket>();
    else
        m_control = std::make_unique<QTcpSocket>();
    m_control->setReadBufferSize(ControlReadBufferSize);
    // The client never goes through a proxy; saying so spares the socket asking for one at every connect.
    m_control->setProxy(QNetworkProxy::NoProxy);
    QTcpSocket* const socket = m_control.get();
    // Every wait looks at the socket after each event-loop pass, so only what the socket would not
    // remember is recorded here.
    if (QSslSocket* const tls = tlsControl()) {
        m_controlSslErrors.clear();
        connect(tls, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { m_controlSslErrors += errors; });
    }
    // Replies are taken as they come, so that a connection that the server closed is seen as closed even
    // while no command waits (the socket learns of the close only by reading). A failure to frame them is
    // raised by the next wait.
    connect(socket, &QTcpSocket::readyRead, this, [this] { takeControlBytes(); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (!m_controlFailed) {
            m_controlFailed = true;
            m_controlError = error;
            m_controlErrorText = socket->errorString();
        }
    });
    // In clear text the control connection goes unbuffered: a command line then goes to the system at
    // once, without the socket turning its write notification on and off around it, and a reply is read
    // from the system when it has come. TLS keeps its own buffers.
    socket->connectToHost(
        address, Port, m_tlsRequired ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Unbuffered);
    const bool settled = m_waiter.waitUntil(m_timeouts.connectMs, [socket, this] {
        return m_controlFailed || socket->state() == QAbstractSocket::ConnectedState ||
               socket->state() == QAbstractSocket::UnconnectedState;
    });
    if (settled && Connected()) {
        m_disconnectOwed = true;
        return;
    }
    closeControlConnection();
    if (OnConnectionFailed)
        OnConnectionFailed();
    if (!settled)
        throw ESockError(QStringLiteral("Timed out connecting to %1:%2").arg(Host).arg(Port));
    throw ESockError(QStringLiteral("Connection Failed"));
}

void FtpClient::logIn() {
    // A server that refuses us in its greeting (too many users, say) gets no account name.
    const FtpReply greeting = readReply();
    if (InRange(greeting.code(), 400, 599)) {
        if (OnConnectionFailed)
            OnConnectionFailed();
        throw FTPException(greeting.text());
    }
    if (m_tlsRequired)
        startTls();
    if ((UserID.isEmpty() || Password.isEmpty()) && OnAuthenticationNeeded) {
        bool handled = false;
        OnAuthenticationNeeded(handled);
    }
    FtpReply reply = command(QStringLiteral("USER ") + UserID);
    if (!InRange(reply.code(), 401, 599) && reply.code() == 331)
        reply = command(QStringLiteral("PASS ") + Password);
    if (InRange(reply.code(), 401, 599)) {
        if (OnConnectionFailed)
            OnConnectionFailed();
        throw FTPException(reply.text());
    }
    if (m_tlsRequired)
        protectDataConnection();
}

QSslSocket* FtpClient::tlsControl() const {
    return m_tlsRequired ? qobject_cast<QSslSocket*>(m_control.get()) : nullptr;
}

void FtpClient::failTlsSetup(const QString& text) {
    if (OnConnectionFailed)
        OnConnectionFailed();
    throw ESockError(text);
}

void FtpClient::startTls() {
    const FtpReply reply = command(QStringLiteral("AUTH TLS"));
    if (reply.code() != 234)
        failTlsSetup(
            QStringLiteral("The server refused TLS: \"AUTH TLS\" was answered \"%1\"").arg(reply.text()));
    // Whatever came after the consent came without protection, perhaps from someone on the path: it must
    // not be read as the server's answer to the login.
    pullControlBytes();
    if (m_reader.hasReply() || m_reader.midReply())
        failTlsSetup(
            QStringLiteral("TLS handshake failed: the server sent unprotected data after agreeing to TLS"));

    QSslSocket* const socket = tlsControl();
    socket->setSslConfiguration(m_tlsConfiguration);
    socket->setPeerVerifyName(Host);
    m_controlSslErrors.clear();
    socket->startClientEncryption();
    const bool settled = m_waiter.waitUntil(m_timeouts.tlsHandshakeMs, [this, socket] {
        return socket->isEncrypted() || m_controlFailed || socket->state() != QAbstractSocket::ConnectedState;
    });
    if (!settled)
        failTlsSetup(QStringLiteral("Timed out in the TLS handshake with %1:%2").arg(Host).arg(Port));
    if (!socket->isEncrypted()) {
        const QString reason =
            m_controlFailed ? m_controlErrorText : QStringLiteral("the server closed the connection");
        failTlsSetup(ftptls::HandshakeFailureText(m_controlSslErrors, reason, Host));
    }
    m_tlsUp = true;
    if (OnTlsEstablished)
        OnTlsEstablished(QStringLiteral("control connection"), ftptls::Describe(*socket));
}

void FtpClient::protectDataConnection() {
    // Buffer size 0 is what TLS asks for; "P" (private) protects every data connection from now on.
    for (const QString& line : {QStringLiteral("PBSZ 0"), QStringLiteral("PROT P")}) {
        const FtpReply reply = command(line);
        if (!IsPositiveCompletion(reply))
            failTlsSetup(QStringLiteral(
                             "The server refused to protect the data connection: \"%1\" was answered \"%2\"")
                             .arg(line, reply.text()));
    }
}

void FtpClient::ensureConnected() {
    if (Connected())
        return;
    // The server may have closed the connection since the last command; let go of what is left.
    closeControlConnection();
    notifyDisconnect();
    bool handled = false;
    if (OnConnectionRequired)
        OnConnectionRequired(handled);
    if (handled && Connected())
        return;
    throw std::runtime_error(NotConnectedText);
}

void FtpClient::sendLine(const QString& line) {
    // A line break inside an argument would smuggle a second command to the server.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
        throw std::invalid_argument("An FTP command must not contain a line break");
    const std::optional<QByteArray> bytes = EncodeCp1252Line(line);
    if (!bytes)
        throw std::invalid_argument("An FTP command holds a character outside code page 1252");
    // The account and the order must never go out unprotected, whatever path led here.
    if (m_tlsRequired && !m_tlsUp && line != QLatin1String("AUTH TLS") && line != QLatin1String("QUIT"))
        throw std::logic_error("An FTP command was about to leave before TLS protected the connection");
    if (m_control->write(*bytes) != bytes->size()) {
        const QString text = SocketErrorText(m_control->error(), m_control->errorString());
        closeControlConnection();
        throw ESockError(text);
    }
    // Handed to the system at once: left in the socket's buffer, the line would wait for an event-loop
    // pass of its own before the reply could even be on its way. A failure shows in the socket's state.
    m_control->flush();
    if (OnCommandSent)
        OnCommandSent(line);
}

FtpReply FtpClient::command(const QString& line) {
    ensureConnected();
    sendLine(line);
    return readReply();
}

void FtpClient::takeControlBytes() noexcept {
    if (m_controlReadFailure || !m_control || !m_control->isOpen())
        return;
    try {
        // Replies are short: a buffer on the stack takes them without a fresh array for each. Read
        // unbuffered, a read that leaves room in it has emptied what the system held; at the end of the
        // connection the socket tells again, and the read that follows finds it.
        char buffer[4096];
        qint64 count;
        while ((count = m_control->read(buffer, sizeof buffer)) > 0) {
            m_reader.feed(QByteArrayView(buffer, count));
            if (count < qint64(sizeof buffer))
                break;
        }
    } catch (...) {
        m_controlReadFailure = std::current_exception();
    }
}

void FtpClient::pullControlBytes() {
    // Unbuffered, the socket's notification has taken everything (a read here would only ask the system
    // again); buffered, a notification that came while another was being handled may have left bytes.
    if (m_tlsRequired)
        takeControlBytes();
    if (const std::exception_ptr failure = std::exchange(m_controlReadFailure, nullptr)) {
        // What follows an unreadable reply cannot be trusted either.
        closeControlConnection();
        std::rethrow_exception(failure);
    }
}

bool FtpClient::controlGone() const {
    return !m_control || m_control->state() != QAbstractSocket::ConnectedState ||
           (m_controlFailed && m_controlError != QAbstractSocket::RemoteHostClosedError);
}

bool FtpClient::awaitReply(int timeoutMs) {
    return m_waiter.waitUntil(timeoutMs, [this] {
        pullControlBytes();
        return m_reader.hasReply() || controlGone();
    });
}

FtpReply FtpClient::readReply() {
    const bool settled = awaitReply(m_timeouts.replyMs);
    if (m_reader.hasReply()) {
        FtpReply reply = m_reader.takeReply();
        if (OnReplyReceived)
            OnReplyReceived(reply);
        return reply;
    }
    QString text;
    if (!settled)
        text = QStringLiteral("Timed out waiting for the server's reply");
    else if (m_controlFailed && m_controlError != QAbstractSocket::RemoteHostClosedError)
        text = SocketErrorText(m_controlError, m_controlErrorText);
    else if (m_reader.midReply())
        text = QStringLiteral("The server closed the connection in the middle of its reply");
    else
        text = QStringLiteral("The server closed the connection instead of replying");
    closeControlConnection();
    throw ESockError(text);
}

bool FtpClient::failureReplyPending() {
    pullControlBytes();
    if (m_reader.hasReply())
        return InRange(m_reader.peekReply().code(), 400, 599);
    return controlGone();
}

void FtpClient::refuse(const FtpReply& reply, TCmdType kind, bool unsupportedFirst) {
    if (unsupportedFirst && InRange(reply.code(), 500, 502) && OnUnSupportedFunction)
        OnUnSupportedFunction(kind);
    fail(kind, reply.text());
}

void FtpClient::fail(TCmdType kind, const QString& text) {
    bool handled = false;
    if (OnFailure)
        OnFailure(handled, kind);
    if (!handled)
        throw FTPException(text);
}

void FtpClient::doCommand(const QString& line) {
    refuseWhileWaiting();
    const TCmdType kind = line.startsWith(QLatin1String("CWD ")) ? cmdChangeDir : cmdDoCommand;
    const FtpReply reply = command(line);
    if (InRange(reply.code(), 400, 599)) {
        refuse(reply, kind, true);
        return;
    }
    if (OnSuccess)
        OnSuccess(kind);
}

void FtpClient::ChangeDir(const QString& dir) {
    doCommand(QStringLiteral("CWD ") + dir);
}

void FtpClient::Mode(int mode) {
    if (mode != MODE_BYTE)
        throw std::invalid_argument("Only the byte transfer mode is supported");
    doCommand(QStringLiteral("TYPE L 8"));
}

void FtpClient::Allocate(qint64 size) {
    doCommand(QStringLiteral("ALLO ") + QString::number(size));
}

void FtpClient::UploadAppend(const QString& localFile, const QString& remotePath) {
    refuseWhileWaiting();
    ensureConnected();
    QFile file(localFile);
    // Read in blocks of our own, straight from the system.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EInOutError(LocalFileErrorText(localFile, file.errorString()));
    m_totalBytes = file.size();
    m_sentBytes = 0;
    m_recvdBytes = 0;
    const QString remote = remotePath.isEmpty() ? QFileInfo(localFile).fileName() : remotePath;

    std::optional<FtpDataConnection> data(std::in_place, m_waiter);
    if (QSslSocket* const tls = tlsControl()) {
        // The control connection's configuration carries its session, which the data connection resumes.
        QSslConfiguration configuration = tls->sslConfiguration();
        if (!m_tlsSessionReuse)
            configuration.setSessionTicket(QByteArray());
        data->useTls(configuration, Host);
    }
    const QHostAddress peer = m_control->peerAddress();
    const bool passive = DataMode == FtpDataMode::Passive;
    if (!(passive ? connectPassive(*data, peer) : listenActive(*data)))
        return;
    const FtpReply reply = command(QStringLiteral("APPE ") + remote);
    if (InRange(reply.code(), 301, 599)) {
        refuse(reply, cmdAppend, true);
        return;
    }

    // A server that gives up (a refusal on the control connection, or closing it) ends the waits
    // for the data connection at once.
    const auto serverGaveUp = [this] {
        return failureReplyPending();
    };
    try {
        // Passive: connected already; the TLS handshake, if any, once the server expects the data.
        if (passive ? data->secure(m_timeouts.dataConnectionMs, serverGaveUp)
                    : data->accept(peer, m_timeouts.dataConnectionMs, serverGaveUp))
            transfer(*data, file, serverGaveUp);
    } catch (const ESockError& e) {
        if (!m_tlsRequired)
            throw;
        // A TLS server that drops a data connection says why on the control connection (vsftpd: 522), and
        // vsftpd only once our end of it has gone too.
        const QString text = QString::fromUtf8(e.what());
        data.reset();
        throw ESockError(withServerRefusal(text));
    }
    const FtpReply final = readReply();
    data.reset();
    // The final reply is judged: a server that could not store the data must not be taken for one
    // that did.
    if (InRange(final.code(), 400, 599)) {
        refuse(final, cmdAppend, false);
        return;
    }
    if (OnSuccess)
        OnSuccess(cmdAppend);
}

bool FtpClient::listenActive(FtpDataConnection& data) {
    bool isIPv4 = false;
    const QHostAddress local = m_control->localAddress();
    const quint32 address = local.toIPv4Address(&isIPv4);
    if (!isIPv4)
        throw ESockError(QStringLiteral("The control connection has no IPv4 address"));
    // Listening on the control connection's address alone keeps the port off other networks.
    const quint16 port = data.listen(local);
    const FtpReply reply = command(QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                                       .arg(address >> 24)
                                       .arg((address >> 16) & 0xFF)
                                       .arg((address >> 8) & 0xFF)
                                       .arg(address & 0xFF)
                                       .arg(port >> 8)
                                       .arg(port & 0xFF));
    if (InRange(reply.code(), 301, 599)) {
        refuse(reply, cmdAppend, false);
        return false;
    }
    return true;
}

bool FtpClient::connectPassive(FtpDataConnection& data, const QHostAddress& peer) {
    QString verb = QStringLiteral("EPSV");
    FtpReply reply = command(verb);
    // A server that does not know "EPSV" may still know "PASV".
    if (InRange(reply.code(), 500, 502)) {
        verb = QStringLiteral("PASV");
        reply = command(verb);
    }
    if (InRange(reply.code(), 301, 599)) {
        refuse(reply, cmdAppend, false);
        return false;
    }
    const std::optional<PassiveDataTarget> target =
        PassiveDataTargetOf(peer, verb.toLatin1(), reply.lines().join('\n'));
    if (!target) {
        fail(cmdAppend, QStringLiteral("The server's reply to \"%1\" names no port to connect to: %2")
                            .arg(verb, reply.text()));
        return false;
    }
    // A server that gives up on the data port says so on the control connection.
    const auto serverGaveUp = [this] {
        return failureReplyPending();
    };
    if (data.connectTo(target->address, target->port, m_timeouts.dataConnectionMs, serverGaveUp))
        return true;
    refuse(readReply(), cmdAppend, false);
    return false;
}

void FtpClient::transfer(FtpDataConnection& data, QFile& file, const std::function<bool()>& serverGaveUp) {
    if (OnTlsEstablished && data.tlsSocket())
        OnTlsEstablished(QStringLiteral("data connection"), ftptls::Describe(*data.tlsSocket()));
    if (OnTransactionStart)
        OnTransactionStart();
    const bool sent = data.send(
        file, m_timeouts.sendMs, serverGaveUp,
        [this](qint64 bytes) {
            m_sentBytes += bytes;
            if (OnPacketSent)
                OnPacketSent();
        },
        [this](qint64 bytes) {
            m_recvdBytes += bytes;
            if (OnPacketRecvd)
                OnPacketRecvd();
        });
    if (sent && OnTransactionStop)
        OnTransactionStop();
}

QString FtpClient::withServerRefusal(const QString& text) {
    // The server often says why it dropped a data connection; that is worth more than our side of it.
    m_waiter.waitUntil(std::min(m_timeouts.replyMs, ServerRefusalGraceMs),
                       [this] { return failureReplyPending(); });
    if (m_reader.hasReply() && InRange(m_reader.peekReply().code(), 400, 599))
        return QStringLiteral("%1; the server replied \"%2\"").arg(text, readReply().text());
    return text;
}

void FtpClient::Disconnect() {
    refuseWhileWaiting();
    if (!Connected()) {
        closeControlConnection();
        notifyDisconnect();
        return;
    }
    std::exception_ptr failure;
    FtpReply reply;
    try {
        // A reply that came unasked before "QUIT" (a late answer, a server notice) is not QUIT's own.
        pullControlBytes();
        while (m_reader.hasReply())
            m_reader.takeReply();
        sendLine(QStringLiteral("QUIT"));
        reply = readReply();
        // QUIT is answered by 221 or a refusal. A positive reply of another code that slipped in between
        // belongs to an earlier command: QUIT's own may still follow, or the server just closes.
        // One bound for all of it: a server that keeps sending positive lines cannot hold the close.
        const QDeadlineTimer quitDeadline(m_timeouts.replyMs);
        while (reply.code() != 221 && InRange(reply.code(), 100, 399) && !quitDeadline.hasExpired()) {
            const bool more = awaitReply(static_cast<int>(std::max<qint64>(quitDeadline.remainingTime(), 1)));
            if (!more || !m_reader.hasReply())
                break;
            reply = m_reader.takeReply();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    closeControlConnection();
    notifyDisconnect();
    if (failure)
        std::rethrow_exception(failure);
    if (InRange(reply.code(), 301, 599))
        throw FTPException(reply.text());
}

void FtpClient::closeControlConnection() {
    if (!m_control)
        return;
    const std::unique_ptr<QTcpSocket> socket = std::move(m_control);
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        // A last line (QUIT) may still sit in the write buffer, which abort() would throw away.
        socket->flush();
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    }
    m_reader.clear();
}

void FtpClient::notifyDisconnect() {
    if (std::exchange(m_disconnectOwed, false) && OnDisconnect)
        OnDisconnect();
}

void FtpClient::closeAfterFailure() noexcept {
    // The first error is the one the caller hears about; trouble while closing adds nothing to it.
    try {
        // A "QUIT" given to a handshake that never finished would only wait for nothing.
        const QSslSocket* const tls = tlsControl();
        const bool handshakeUnfinished = tls && tls->mode() != QSslSocket::UnencryptedMode && !m_tlsUp;
        if (Connected() && !handshakeUnfinished) {
            sendLine(QStringLiteral("QUIT"));
            readReply();
        }
    } catch (...) {
    }
    closeControlConnection();
    try {
        notifyDisconnect();
    } catch (...) {
    }
}
