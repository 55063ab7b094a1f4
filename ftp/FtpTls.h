#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

// FTP over TLS (RFC 4217), explicit mode: the parts that the control and the data connection share.

// Whether the client protects its connections. There is no "when available": a client that wants TLS
// and meets a server without it stops; it never falls back to clear text.
enum class FtpTlsMode { Off, Required };

namespace ftptls {

// The client's TLS settings: TLS 1.2 or later; the server's certificate verified against the system's CA
// certificates, the certificates of the PEM file `extraCaFile` (a Qt resource too; none when empty) and
// `extraCaCertificates`; the session kept, so that the data connection can resume the control
// connection's session (servers such as vsftpd with require_ssl_reuse=YES demand that).
// Authorities from a file leave Qt free to look the system's up when a handshake needs one; a list
// takes that away, so the system's are then listed too, which costs every connection (and on Linux the
// first one the reading of the system's certificate folder). Raises ESockError when the file holds no
// certificate that can be read.
QSslConfiguration ClientConfiguration(const QList<QSslCertificate>& extraCaCertificates,
                                      const QString& extraCaFile = QString());

// Names what failed in a client handshake, in the words of the errors that the socket reported:
// "TLS certificate verification failed: ...", "TLS host name mismatch: ..." or "TLS handshake failed: ...".
// `where` ("" or " on the data connection") follows "failed" or "mismatch".
QString HandshakeFailureText(const QList<QSslError>& errors, const QString& socketErrorText,
                             const QString& expectedHost, const QString& where = QString());

// One line about an established TLS connection: protocol, cipher and the verified certificate's subject.
QString Describe(const QSslSocket& socket);

// A data socket whose bytesToWrite() also counts the encrypted bytes not yet taken by the system, so
// that "nothing left to write" means what it means for a plain socket.
class DataSocket : public QSslSocket {
public:
    using QSslSocket::QSslSocket;
    qint64 bytesToWrite() const override { return QSslSocket::bytesToWrite() + encryptedBytesToWrite(); }
};

// The data connection's listener: with TLS on, each connection that the server makes is wrapped in a
// DataSocket (still unencrypted: the caller starts the client handshake on it).
class DataListener : public QTcpServer {
public:
    explicit DataListener(bool tls) : m_tls(tls) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_tls;
};

} // namespace ftptls
