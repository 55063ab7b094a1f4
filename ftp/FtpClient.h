#pragma once

#include "ftp/FtpReply.h"
#include "ftp/FtpTls.h"
#include "ftp/FtpTypes.h"
#include "ftp/FtpWaiter.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class FtpDataConnection;
class QFile;
class QSslSocket;
class QTcpSocket;

// FTP client on the control connection (the protocol interpreter): login, single commands and the
// append-upload, in active or passive mode, whose data connection is an FtpDataConnection.
//
// Every operation runs on the calling thread and returns when it is over. Its waits are nested
// event-loop passes, each bounded in time. The notifications are plain callbacks, called only from the
// client's own frames (never from a Qt signal), so they may raise errors and open modal boxes.
// Failures are raised as ESockError, FTPException, EInOutError or the plain "Not Connected" error.
//
// With Tls set to Required the client speaks FTP over TLS (RFC 4217, explicit): "AUTH TLS" right after
// the greeting, the handshake, and only then the login; "PBSZ 0" and "PROT P" after it, so that the data
// connection is protected too. Nothing but "AUTH TLS" (and a "QUIT" when the server refused it) goes out
// before the server's certificate has been verified for Host.
class FtpClient : public QObject {
    Q_OBJECT
public:
    // Bounds of the waits, in milliseconds.
    struct Timeouts {
        int lookupMs = 30000;
        int connectMs = 30000;
        int replyMs = 60000;
        int dataConnectionMs = 60000;
        int sendMs = 60000; // without any byte accepted by the network layer
        int tlsHandshakeMs = 30000;
    };

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    QString Host;
    quint16 Port = 21;
    QString UserID;
    QString Password;
    FtpTlsMode Tls = FtpTlsMode::Off;
    // Trusted for the server's certificate besides the system's CA certificates: the certificates of the
    // PEM file (or Qt resource) TlsCaFile and those of TlsCaCertificates. The file is the cheaper way: a
    // list makes every connection list the system's authorities too (ftptls::ClientConfiguration).
    QString TlsCaFile;
    QList<QSslCertificate> TlsCaCertificates;
    // How the append's data connection is made. Active: the client listens and sends "PORT"; the server
    // connects to it. Passive: the client sends "EPSV" (or "PASV" where the server does not know it) and
    // connects to the port that the server names, always on the control connection's peer address.
    FtpDataMode DataMode = FtpDataMode::Active;

    // Looks up Host, connects, reads the greeting and logs in, then runs OnConnect. Returns after
    // OnConnect has returned. On any error it closes the connection (with "QUIT" while the control
    // connection is still open) and passes the error on.
    void Connect();
    // "CWD " + dir; kind cmdChangeDir.
    void ChangeDir(const QString& dir);
    // MODE_BYTE sends "TYPE L 8"; kind cmdDoCommand.
    void Mode(int mode);
    // "ALLO " + size; kind cmdDoCommand.
    void Allocate(qint64 size);
    // Appends the local file to remotePath (the local file's name when empty); kind cmdAppend.
    void UploadAppend(const QString& localFile, const QString& remotePath);
    // "QUIT", its reply, then the close. Sends nothing when not connected.
    void Disconnect();

    bool Connected() const;
    qint64 SentBytes() const { return m_sentBytes; }
    qint64 RecvdBytes() const { return m_recvdBytes; }
    qint64 TotalBytes() const { return m_totalBytes; }

    std::function<void()> OnConnect, OnDisconnect, OnConnectionFailed, OnPacketSent, OnPacketRecvd,
        OnTransactionStart, OnTransactionStop;
    std::function<void(bool&Handled)> OnConnectionRequired, OnAuthenticationNeeded;
    std::function<void(TCmdType Trans_Type)> OnSuccess, OnUnSupportedFunction;
    std::function<void(bool& Handled, TCmdType Trans_Type)> OnFailure;

    // The exchange as it happens, for tools that show it: each command line once it has been handed to
    // the connection (the password included: hide it before showing), each reply as read, and a line
    // about each connection once TLS protects it.
    std::function<void(const QString& line)> OnCommandSent;
    std::function<void(const FtpReply& reply)> OnReplyReceived;
    std::function<void(const QString& connection, const QString& description)> OnTlsEstablished;

    void setTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
    const Timeouts& timeouts() const { return m_timeouts; }
    // Lets tests show that a server really demands the resumed session on the data connection.
    void setTlsSessionReuseForTesting(bool reuse) { m_tlsSessionReuse = reuse; }

private:
    void refuseWhileWaiting() const;
    QHostAddress lookUpHost();
    void openControlConnection(const QHostAddress& address);
    void logIn();
    void startTls();
    void protectDataConnection();
    [[noreturn]] void failTlsSetup(const QString& text);
    QSslSocket* tlsControl() const;
    // The data port step before "APPE". Both return false when the server refused and the refusal was
    // handled; otherwise a refusal raises.
    bool listenActive(FtpDataConnection& data);
    bool connectPassive(FtpDataConnection& data, const QHostAddress& peer);
    void transfer(FtpDataConnection& data, QFile& file, const std::function<bool()>& serverGaveUp);
    QString withServerRefusal(const QString& text);
    void ensureConnected();
    void sendLine(const QString& line);
    FtpReply command(const QString& line);
    // Waits up to timeoutMs for a whole reply or the end of the control connection; false when the
    // time ran out first.
    bool awaitReply(int timeoutMs);
    FtpReply readReply();
    // Feeds what the control connection has brought to the reply reader; a failure is kept for the next
    // pullControlBytes(), which raises it.
    void takeControlBytes() noexcept;
    void pullControlBytes();
    bool controlGone() const;
    bool failureReplyPending();
    void doCommand(const QString& line);
    void refuse(const FtpReply& reply, TCmdType kind, bool unsupportedFirst);
    // Tells OnFailure that the operation of `kind` failed; raises FTPException with `text` unless handled.
    void fail(TCmdType kind, const QString& text);
    void closeControlConnection();
    void notifyDisconnect();
    void closeAfterFailure() noexcept;

    Timeouts m_timeouts;
    FtpWaiter m_waiter;
    FtpReplyReader m_reader;
    std::unique_ptr<QTcpSocket> m_control;
    bool m_controlFailed = false;
    std::exception_ptr m_controlReadFailure;
    QAbstractSocket::SocketError m_controlError = QAbstractSocket::UnknownSocketError;
    QString m_controlErrorText;
    bool m_disconnectOwed = false; // a connection was made and OnDisconnect has not yet been fired
    bool m_tlsRequired = false;    // Tls as it was when the connection was made
    bool m_tlsUp = false;          // the control connection is encrypted and verified
    bool m_tlsSessionReuse = true;
    QSslConfiguration m_tlsConfiguration; // for the control connection, made before it is opened
    QList<QSslError> m_controlSslErrors;

    int m_lookupId = -1;
    unsigned m_lookupGeneration = 0; // tells the awaited lookup's result from an abandoned one's
    bool m_lookupDone = false;
    QHostInfo m_lookupResult;

    qint64 m_sentBytes = 0;
    qint64 m_recvdBytes = 0;
    qint64 m_totalBytes = 0;
};

// Opens the local file to learn its size. Raises EInOutError when it is missing or cannot be opened.
qint64 LocalFileSize(const QString& path);
