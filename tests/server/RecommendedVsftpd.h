#pragma once

#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

// The recommended order server on a loopback port: tools/recommended-vsftpd, which sets up
// server/vsftpd/ (the account script, then vsftpd on that very configuration file) in a mount namespace
// of its own. Started by the constructor, ended by PID in the destructor. Skipped where the test does not
// run as root or vsftpd is missing; any other trouble is a failure.
class RecommendedVsftpd {
public:
    static inline const QString User = QStringLiteral("orders");
    static inline const QString Password = QStringLiteral("order-test-2026");
    // The folder step that vsftpd takes: it refuses the empty "CWD " that the default build sends.
    static inline const QString Directory = QStringLiteral(".");

    RecommendedVsftpd();
    ~RecommendedVsftpd();
    RecommendedVsftpd(const RecommendedVsftpd&) = delete;
    RecommendedVsftpd& operator=(const RecommendedVsftpd&) = delete;

    // Why the server cannot run on this machine; empty when it may.
    QString skip() const { return m_skip; }
    // Why it did not start although it may run here; empty once it takes connections.
    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    // The chroot (the account's home) as seen from outside the server's namespace.
    QString home() const { return m_work.filePath(QStringLiteral("srv/orders")); }
    QString orderFile() const { return home() + QStringLiteral("/localhost/xLomberkAcq.txt"); }
    QString authorityFile() const { return m_work.filePath(QStringLiteral("pki/ca.pem")); }
    QList<QSslCertificate> authority() const;
    QString log() const;

private:
    QTemporaryDir m_work;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_skip, m_failure;
};
