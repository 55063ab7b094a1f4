#include "ftp/FtpTls.h"

#include "ftp/FtpErrors.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSslCipher>
#include <QStringList>

#include <optional>

namespace ftptls {

namespace {

// The system's authorities as a list. Where Qt read them when TLS started (Windows: the certificate
// store), the default configuration holds them, with any root fetched since; where Qt looks one up only
// when a handshake needs it (Linux: the certificate folder), it holds none, and they are read here, once.
QList<QSslCertificate> SystemCaCertificates(const QSslConfiguration& defaults) {
    if (!defaults.caCertificates().isEmpty())
        return defaults.caCertificates();
    // Each authority once: the folder holds each as a file of its own and again in one bundle, and every
    // handshake's context spends time on each one it is given.
    static const QList<QSslCertificate> system = [] {
        QList<QSslCertificate> unique;
        QSet<QSslCertificate> seen;
        for (const QSslCertificate& authority : QSslConfiguration::systemCaCertificates()) {
            if (!seen.contains(authority)) {
                seen.insert(authority);
                unique.append(authority);
            }
        }
        return unique;
    }();
    return system;
}

// The default configuration with the file's authorities added. Of Qt's ways to add authorities, only
// reading them from a file leaves it free to load the system's on demand (every other one turns that
// off, and Linux would then trust no system authority at all). Reading decodes each certificate, which
// OpenSSL 3.0 makes costly, so the result is kept for as long as the default configuration stays the same.
std::optional<QSslConfiguration> DefaultsWithAuthoritiesFrom(const QString& file) {
    struct Kept {
        QString file;
        QSslConfiguration defaults, configuration;
    };
    static QMutex mutex;
    static std::optional<Kept> kept;
    const QSslConfiguration defaults = QSslConfiguration::defaultConfiguration();
    const QMutexLocker lock(&mutex);
    if (kept && kept->file == file && kept->defaults == defaults)
        return kept->configuration;
    QSslConfiguration configuration = defaults;
    if (!configuration.addCaCertificates(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString))
        return std::nullopt;
    kept = Kept{file, defaults, configuration};
    return configuration;
}

} // namespace

QSslConfiguration ClientConfiguration(const QList<QSslCertificate>& extraCaCertificates,
                                      const QString& extraCaFile) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!extraCaFile.isEmpty()) {
        const std::optional<QSslConfiguration> withFile = DefaultsWithAuthoritiesFrom(extraCaFile);
        if (!withFile)
            throw ESockError(
                QStringLiteral("TLS is not available: the certificate file \"%1\" holds no certificate that "
                               "can be read")
                    .arg(extraCaFile));
        configuration = *withFile;
    }
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Setting a list of authorities, even an empty one, stops Qt from loading the system's on demand: on
    // Linux it would trust no system authority at all, on Windows no root that the store fetches only when
    // first needed. So with certificates given as a list, the list is the system's authorities, the file's
    // and the list's.
    if (!extraCaCertificates.isEmpty()) {
        QList<QSslCertificate> authorities = SystemCaCertificates(QSslConfiguration::defaultConfiguration());
        if (!extraCaFile.isEmpty())
            authorities += QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
        configuration.setCaCertificates(authorities + extraCaCertificates);
    }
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
