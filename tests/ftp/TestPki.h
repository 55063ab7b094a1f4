#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Certificates for FTP over TLS on loopback, made on the fly by tools/make-test-certs once per test
// program: an authority, a server certificate for "localhost" and 127.0.0.1 that it issued, one that it
// issued for another host name, and a self-signed one for "localhost".
class TestPki {
public:
    static const TestPki& instance();

    // Empty when the certificates were made; else why not.
    QString failure;
    QString authorityFile;
    QList<QSslCertificate> authority;

    struct Identity {
        QString certificateFile, keyFile;
        QSslCertificate certificate;
        QSslKey key;
    };
    Identity localhost, otherHost, untrusted;

private:
    TestPki();
};
