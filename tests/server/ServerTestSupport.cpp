/*
 * Helpers for the FTP server tests. SendOrder stores an OnConnect handler that does the folder
 * step and the append, then connects, so the whole order runs inside Connect and any failure
 * leaves it as an exception. OrderRecordBytes derives every record field from one number and
 * returns the order file's bytes.
 */
#include "ServerTestSupport.h"

#include "order/OrderRecord.h"
#include "transfer/OrderExchange.h"

void SendOrder(FtpClient& client, const QString& directory, const QString& localFile,
               const QString& remotePath) {
    // The strings are captured by copy, since the handler stays on the client after this call
    // returns.
    client.OnConnect = [&client, directory, localFile, remotePath] {
        client.ChangeDir(directory);
        AppendOrderFile(client, localFile, remotePath);
    };
    client.Connect();
}

QByteArray OrderRecordBytes(int number) {
    const QString n = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    OrderRecordFields fields;
    fields.stamp = QStringLiteral("13/12/2026-10:%1:00").arg(n);
    fields.localAddress = QStringLiteral("192.168.1.%1").arg(number);
    fields.name = QStringLiteral("Niccolò");
    fields.surname = QStringLiteral("Cliente %1").arg(n);
    // The form's hidden address boxes stay empty, as in every real order.
    fields.mail = QStringLiteral("cliente%1@example.com").arg(n);
    fields.productCode = number % 2 ? QStringLiteral("PRG03_SI_Word") : QStringLiteral("PRG07");
    // Number 1 gives 0x1A2B3C01, written as "1A2B3C01".
    fields.volumeSerial = QStringLiteral("%1").arg(0x1A2B3C00u + number, 8, 16, QLatin1Char('0')).toUpper();
    fields.hwProfileId = QStringLiteral("6f1c2b3a-4d5e-11ee-8c90-0242ac1200%1").arg(n);
    return OrderFileText(BuildOrderRecord(fields));
}
