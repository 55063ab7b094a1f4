#include "transfer/VendorFtpTls.h"

#include "VendorConfig.h"

#include <QFile>

#include <stdexcept>

VendorFtpTls VendorFtpTlsSettings() {
    VendorFtpTls settings;
    settings.mode = vendor::FtpTlsRequired ? FtpTlsMode::Required : FtpTlsMode::Off;
    const QString resource = QString::fromUtf8(vendor::FtpCaResource);
    if (resource.isEmpty())
        return settings;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The certificate authorities compiled into the program cannot be read");
    settings.caCertificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (settings.caCertificates.isEmpty())
        throw std::runtime_error("The certificate file compiled into the program holds no certificate");
    settings.caFile = resource;
    return settings;
}
