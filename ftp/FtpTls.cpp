#include "ftp/FtpTls.h"

#include <QSslCipher>
#include <QStringList>

namespace ftptls {

QSslConfiguration ClientConfiguration(const QList<QSslCertificate>& extraCaCertificates) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The system's CA certificates stay; the vendor's own come on top.
    configuration.addCaCertificates(extraCaCertificates);
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    configuration.setSslOption(QSsl::SslOptionDisableSessionTickets, false);
    return configuration;
}

QString HandshakeFailureText(const QList<QSslError>& errors, const QString& socketErrorText,
                             const QString& expectedHost, const QString& where) {
    QStringList certificateProblems;
    bool hostNameMismatch = false;
    QSslCertificate presented;
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::NoError)
            continue;
        if (presented.isNull())
            presented = error.certificate();
        if (error.error() == QSslError::HostNameMismatch)
            hostNameMismatch = true;
        else
            certificateProblems.append(error.errorString());
    }
    if (!certificateProblems.isEmpty()) {
        if (hostNameMismatch)
            certificateProblems.append(QStringLiteral("it is not for \"%1\"").arg(expectedHost));
        return QStringLiteral("TLS certificate verification failed%1: %2")
            .arg(where, certificateProblems.join(QStringLiteral("; ")));
    }
    if (hostNameMismatch) {
        QStringList names = presented.subjectAlternativeNames().values();
        if (names.isEmpty())
            names = presented.subjectInfo(QSslCertificate::CommonName);
        return QStringLiteral("TLS host name mismatch%1: the server's certificate is for %2, not for \"%3\"")
            .arg(where, names.isEmpty() ? QStringLiteral("no host name") : names.join(QStringLiteral(", ")),
                 expectedHost);
    }
    return QStringLiteral("TLS handshake failed%1: %2").arg(where, socketErrorText);
}

QString Describe(const QSslSocket& socket) {
    const QSslCipher cipher = socket.sessionCipher();
    const QSslCertificate peer = socket.peerCertificate();
    QString protocol;
    switch (socket.sessionProtocol()) {
    case QSsl::TlsV1_2:
        protocol = QStringLiteral("TLS 1.2");
        break;
    case QSsl::TlsV1_3:
        protocol = QStringLiteral("TLS 1.3");
        break;
    default:
        protocol = cipher.protocolString();
        break;
    }
    const QStringList subject = peer.subjectInfo(QSslCertificate::CommonName);
    const QStringList issuer = peer.issuerInfo(QSslCertificate::CommonName);
    return QStringLiteral("%1, %2, certificate \"%3\" issued by \"%4\", verified for \"%5\"")
        .arg(protocol, cipher.name(), subject.join(QStringLiteral(", ")), issuer.join(QStringLiteral(", ")),
             socket.peerVerifyName().isEmpty() ? socket.peerName() : socket.peerVerifyName());
}

void DataListener::incomingConnection(qintptr descriptor) {
    // As QTcpServer does it, with the socket class of our choice: owned by the listener until taken.
    QTcpSocket* const socket = m_tls ? new DataSocket(this) : new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    addPendingConnection(socket);
}

} // namespace ftptls
