/*
 * Runs the certificate script once per test program into a temporary folder, then loads the
 * authority and three identities from the PEM files it leaves there. instance() builds the single
 * const object on first use. Callers must check failure before trusting the other fields.
 */
#include "TestPki.h"

#include "LinuxSide.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// An unreadable file gives empty bytes, which parse to null certificates or keys that the checks
// below report.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

const TestPki& TestPki::instance() {
    static const TestPki pki;
    return pki;
}

TestPki::TestPki() {
    // Lives as long as the test program, like the certificates that point into it.
    static QTemporaryDir folder(LinuxReachableTemplate(QStringLiteral("prredazo-pki")));
    QProcess make;
#ifdef _WIN32
    // Linux's bash and openssl under Wine, which holds no handle on a Linux program: its end is told by
    // the file that bash leaves when the script is over.
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(LinuxProgram(QStringLiteral("/usr/bin/bash")),
               {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" && : >\"$1/made\" || : >\"$1/failed\""),
                QStringLiteral(MAKE_TEST_CERTS_SCRIPT), LinuxPath(folder.path())});
    // Polls every 50 ms for up to 60 s; a timeout leaves neither marker and counts as failure.
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(folder.filePath("made")) && !QFile::exists(folder.filePath("failed")) &&
           !deadline.hasExpired())
        QThread::msleep(50);
    if (!QFile::exists(folder.filePath("made"))) {
        failure = QStringLiteral("tools/make-test-certs failed (its messages are above)");
        return;
    }
#else
    make.start(QStringLiteral(MAKE_TEST_CERTS_SCRIPT), {folder.path()});
    // A timeout, a crash or a nonzero exit all count as failure, with the script's error output
    // appended.
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
        failure = QStringLiteral("tools/make-test-certs failed: ") + make.errorString() + ' ' +
                  QString::fromLocal8Bit(make.readAllStandardError());
        return;
    }
#endif
    authorityFile = folder.filePath("ca.pem");
    authority = QSslCertificate::fromData(ReadAll(authorityFile), QSsl::Pem);
    const auto load = [&](Identity& identity, const QString& name) {
        identity.certificateFile = folder.filePath(name + ".pem");
        identity.keyFile = folder.filePath(name + ".key");
        const QList<QSslCertificate> chain =
            QSslCertificate::fromData(ReadAll(identity.certificateFile), QSsl::Pem);
        // Only the first certificate of the file is kept; an empty file yields a null certificate.
        identity.certificate = chain.value(0);
        // The key is parsed as elliptic-curve PEM only; any other algorithm gives a null key.
        identity.key = QSslKey(ReadAll(identity.keyFile), QSsl::Ec, QSsl::Pem);
        // Each later failure overwrites the message, so it names the last identity that failed.
        if (identity.certificate.isNull() || identity.key.isNull())
            failure = QStringLiteral("cannot load the test certificate ") + name;
    };
    load(localhost, "localhost");
    load(otherHost, "other-host");
    load(untrusted, "untrusted");
    // Checked last, so a missing authority's message replaces any identity's.
    if (authority.isEmpty())
        failure = QStringLiteral("cannot load the test authority");
}
