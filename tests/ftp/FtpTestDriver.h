#pragma once

#include "ftp/FtpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <exception>
#include <functional>

// An order record as it lies on disk: CR LF line ends and bytes above 0x7F.
inline const QByteArray OrderBytes = "%0& Rossi Mario\r\n%1& mario@example.com\r\n%2& caf\xe9 \x80 \xff\r\n";

// Writes a test's local file; a file that cannot be written whole fails the test.
void WriteFile(const QString& path, const QByteArray& bytes);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray ReadFile(const QString& path);

// Records every notification of a client as one short text ("Success 14", "PacketSent 5 of 5", ...).
struct NotificationLog {
    QStringList events;
    void attach(FtpClient& client);
};

// One order as the transfer form sends it: from the connect notification, "CWD " followed by directory
// (empty, as the default build sends it), then the transfer type, the size and the append-upload of
// localFile to remotePath.
struct OrderRun {
    QString localFile;
    QString remotePath = QStringLiteral("localhost/xLomberkAcq.txt");
    QString directory;
    // Runs between the change of directory and the rest, to let the test change the situation.
    std::function<void(FtpClient&)> afterChangeDir;

    // Installs the sequence as the client's OnConnect (logged as "Connect").
    void install(FtpClient& client, NotificationLog& log);
    // Makes localFile the order file in `dir`, written with OrderBytes.
    void useLocalFileIn(const QTemporaryDir& dir);
};

// Points the client at a test server on loopback with the demo account and generous time bounds; only
// the cases about time bounds shorten them.
void PrepareClient(FtpClient& client, quint16 port);

// PrepareClient, then every notification logged in `log` and the order installed.
void PrepareOrder(FtpClient& client, quint16 port, NotificationLog& log, OrderRun& order);

// Records the exchange in the client's callbacks: each command line ("PORT" without its numbers) and
// each reply's code.
void RecordExchange(FtpClient& client, QStringList& exchange);

// Runs an operation and returns what it raised, if anything.
std::exception_ptr Outcome(const std::function<void()>& operation);
// The text of what was raised, or "<nothing raised>"; an error that is no std::exception goes on.
QString ErrorOf(const std::exception_ptr& error);
// The same with the kind of error first ("ESockError: ", "FTPException: ", "other: ").
QString TypedErrorOf(const std::exception_ptr& error);
