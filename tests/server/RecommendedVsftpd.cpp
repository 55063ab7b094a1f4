/*
 * Runs the server launcher script as a child process on a loopback port and waits until that port
 * accepts connections. Anything that rules the server out on this machine goes into the skip
 * reason, and anything that goes wrong after that goes into the failure reason. The destructor
 * terminates the process and kills it if it does not end. Both readers take their files from the
 * temporary work folder.
 */
#include "RecommendedVsftpd.h"

#include "ClosedPort.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

namespace {

// An unreadable or absent file gives an empty array, so authority() returns no certificates and
// log() an empty string.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

RecommendedVsftpd::RecommendedVsftpd() {
    if (geteuid() != 0) {
        m_skip =
            QStringLiteral("the recommended vsftpd set-up needs root (the account, the namespace, vsftpd)");
        return;
    }
    if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
        m_skip = QStringLiteral("vsftpd is not installed (tools/install-packages vsftpd)");
        return;
    }
    m_port = ClosedPort();
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(RECOMMENDED_VSFTPD_SCRIPT),
                    {"--work", m_work.path(), "--port", QString::number(m_port), "--password", Password});
    if (!m_process.waitForStarted(10000)) {
        m_failure = QStringLiteral("tools/recommended-vsftpd does not start: ") + m_process.errorString();
        return;
    }
    // Ready once it takes connections; a set-up that ends first has failed (its messages are above).
    const bool listening = QTest::qWaitFor(
        [this] {
            // An ended launcher stops the wait at once; the state check after the wait tells this
            // apart from a working server.
            if (m_process.state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            // Each probe waits up to 200 ms, and qWaitFor repeats it until 30 seconds have passed.
            return probe.waitForConnected(200);
        },
        30000);
    if (!listening || m_process.state() != QProcess::Running)
        m_failure = QStringLiteral("the recommended vsftpd did not take connections (exit code %1)")
                        .arg(m_process.exitCode());
}

RecommendedVsftpd::~RecommendedVsftpd() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to vsftpd, which the launcher became
    // Ten seconds after the terminate request, the process is killed.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QList<QSslCertificate> RecommendedVsftpd::authority() const {
    return QSslCertificate::fromData(ReadAll(authorityFile()), QSsl::Pem);
}

QString RecommendedVsftpd::log() const {
    return QString::fromUtf8(ReadAll(m_work.filePath(QStringLiteral("vsftpd.log"))));
}
