#include "transfer/OrderExchange.h"

#include "VendorConfig.h"

FtpDataMode VendorFtpDataMode() {
    return vendor::FtpPassive ? FtpDataMode::Passive : FtpDataMode::Active;
}

QString VendorFtpDirectory() {
    return QString::fromUtf8(vendor::FtpDirectory);
}

void AppendOrderFile(FtpClient& client, const QString& localFile, const QString& remotePath,
                     const std::function<void()>& beforeAppend) {
    client.Mode(MODE_BYTE);
    client.Allocate(LocalFileSize(localFile));
    if (beforeAppend)
        beforeAppend();
    client.UploadAppend(localFile, remotePath);
}
