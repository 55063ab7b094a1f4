/*
 * Starts the Python FTP server as a child process on a port the system picks, and learns that
 * port: under Windows by polling a port file, elsewhere from a "listening on N" line on its
 * output. Both temporary folders exist before the process starts, since its arguments name their
 * paths. Until a port is learnt, m_port stays 0 and m_failure says why. The destructor stops the
 * server, by removing the lifeline file under Windows, else by SIGTERM and then kill.
 */
#include "PyFtpServer.h"

#include "LinuxSide.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

QString ServerProgram() {
#ifdef _WIN32
    // Without the variable, the Linux python3 is reached through drive Z:.
    return qEnvironmentVariable("PRREDAZO_TEST_PYTHON", LinuxProgram(QStringLiteral("/usr/bin/python3")));
#else
    return QStringLiteral("/usr/bin/python3");
#endif
}

} // namespace

// The paths are converted so that the server, a Linux program, opens the same files the test made.
QStringList PyFtpTlsArguments(const QString& certificateFile, const QString& keyFile) {
    return {"--tls-cert",       LinuxPath(certificateFile), "--tls-key",
            LinuxPath(keyFile), "--tls-session-reuse",      "required"};
}

PyFtpServer::PyFtpServer(const QString& script, const QString& user, const QString& password,
                         const QStringList& moreArguments)
    : m_root(LinuxReachableTemplate(QStringLiteral("pyftpd"))),
      m_control(LinuxReachableTemplate(QStringLiteral("pyftpd"))) {
    // "--port 0" leaves the choice of port to the system, which is why the constructor must then
    // discover it.
    QStringList arguments{
        script,   "--host", "127.0.0.1",  "--port", "0",        "--root",   LinuxPath(m_root.path()),
        "--user", user,     "--password", password, "--folder", "localhost"};
#ifdef _WIN32
    const QString portFile = m_control.filePath(QStringLiteral("port"));
    const QString lifeline = m_control.filePath(QStringLiteral("alive"));
    // Opening for writing creates the empty lifeline file, and the temporary QFile closes it at
    // once; it must exist before the server starts watching it.
    QFile(lifeline).open(QIODevice::WriteOnly);
    arguments << "--port-file" << LinuxPath(portFile) << "--while-exists" << LinuxPath(lifeline);
#endif
    m_process.setProgram(ServerProgram());
    m_process.setArguments(arguments + moreArguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its log goes to the test's
    m_process.start();
    // On failure here m_port stays 0.
    if (!m_process.waitForStarted(10000)) {
        m_failure = QStringLiteral("cannot start the FTP server: ") + m_process.errorString();
        return;
    }
    // One 20-second budget covers the whole wait, whichever branch runs.
    const QDeadlineTimer deadline(20000);
#ifdef _WIN32
    while (!deadline.hasExpired()) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            // A file that is still empty parses as 0, so polling continues.
            m_port = static_cast<quint16>(file.readAll().trimmed().toUInt());
            if (m_port != 0)
                return;
        }
        QThread::msleep(50);
    }
#else
    // The server prints its port once it accepts connections.
    const QRegularExpression ready(QStringLiteral("^listening on (\\d+)$"));
    while (!deadline.hasExpired()) {
        // Only complete lines are taken; a partial line waits for the next read.
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch match = ready.match(line);
            if (match.hasMatch()) {
                m_port = static_cast<quint16>(match.captured(1).toUInt());
                return;
            }
        }
        // A server that has exited will print nothing more, so the wait ends early.
        if (m_process.state() != QProcess::Running)
            break;
        // Waits at most for what remains of the shared deadline.
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
#endif
    // Reached on timeout or when the server exited without reporting a port.
    m_failure = QStringLiteral("the FTP server did not report its port (its messages are above)");
}

PyFtpServer::~PyFtpServer() {
#ifdef _WIN32
    // The server ends by itself within a fifth of a second of losing its lifeline.
    QFile::remove(m_control.filePath(QStringLiteral("alive")));
    m_process.waitForFinished(3000);
#else
    // A server that never started or has already exited needs no stopping.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to the server's PID
    // Ten seconds for a clean exit after SIGTERM, then SIGKILL.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
#endif
}
