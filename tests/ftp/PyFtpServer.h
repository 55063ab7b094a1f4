#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real FTP server (tools/ftp_server.py on Debian's pyftpdlib) on a free loopback port with its own
// temporary root, holding the folder "localhost". Started by the constructor, stopped by PID
// (SIGTERM) in the destructor.
//
// A Windows build of the tests runs under Wine, which starts the Linux server as well: from its path on
// drive Z: (the Unix root), named by PRREDAZO_TEST_PYTHON (tools/windows-proof sets it). The root then
// lies under Z:/tmp, so that the server and the test see the same folder. A Windows program can neither
// read a Linux program's output nor signal it there, so the server reports its port in a file and ends
// when its lifeline file is removed.
// The server's further arguments for FTP over TLS with this certificate and key (the test's own paths),
// demanding that every data connection resume the control connection's session, as vsftpd does.
QStringList PyFtpTlsArguments(const QString& certificateFile, const QString& keyFile);

class PyFtpServer {
public:
    PyFtpServer(const QString& script, const QString& user, const QString& password,
                const QStringList& moreArguments = {});
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;

    // Empty once the server listens; else why it does not.
    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    QString root() const { return m_root.path(); }
    QString pathOf(const QString& remotePath) const { return m_root.filePath(remotePath); }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_control; // the port and lifeline files under Wine
    QProcess m_process;
    quint16 m_port = 0;
    QString m_failure;
};
