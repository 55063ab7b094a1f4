#pragma once

#include "ftp/FtpTls.h"

#include <QList>
#include <QSslCertificate>

// The vendor's FTP over TLS choice as the build fixed it.
struct VendorFtpTls {
    FtpTlsMode mode = FtpTlsMode::Off;
    // Trusted for the server besides the system's authorities: the compiled-in PEM file's certificates.
    QList<QSslCertificate> caCertificates;
    // That file (a Qt resource); empty when the build has none. The client is given the file rather than
    // its certificates, which leaves the system's authorities where Qt looks them up when needed.
    QString caFile = QString();
};

// Reads the generated vendor header and the compiled-in certificate file. Raises std::runtime_error when
// the build named a certificate file that the program does not hold or that holds no certificate.
VendorFtpTls VendorFtpTlsSettings();
