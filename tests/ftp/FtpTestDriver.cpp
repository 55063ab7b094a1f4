/*
 * Helpers shared by the FTP tests: local file writing and reading, a log that turns each client
 * notification into a short text, an order sequence run from the connect notification, and capture
 * of raised errors as text. PrepareOrder ties them together: PrepareClient sets host, account and
 * time bounds, attach installs the notification handlers, then install sets OnConnect so that
 * connecting runs the order. Outcome catches what an operation raises, and ErrorOf or TypedErrorOf
 * renders it, with "<nothing raised>" when nothing was raised.
 */
#include "FtpTestDriver.h"

#include "ftp/FtpErrors.h"

#include <QFile>

#include <gtest/gtest.h>

// ASSERT in a void function returns only from this function; the calling test goes on but is
// marked failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives the marker "<missing>" rather than an empty array, so a test that
    // expects empty contents still tells a missing file apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void NotificationLog::attach(FtpClient& client) {
    // Every handler below holds a copy of this lambda, which points back at the log, so the log
    // must outlive any notification the client raises.
    const auto note = [this](const QString& text) {
        events.append(text);
    };
    client.OnDisconnect = [note] {
        note("Disconnect");
    };
    client.OnConnectionFailed = [note] {
        note("ConnectionFailed");
    };
    // Reads the client's counters at the moment of each packet, giving for example "PacketSent 5
    // of 5" once all five bytes are sent.
    client.OnPacketSent = [note, &client] {
        note(QStringLiteral("PacketSent %1 of %2").arg(client.SentBytes()).arg(client.TotalBytes()));
    };
    client.OnPacketRecvd = [note, &client] {
        note(QStringLiteral("PacketRecvd %1").arg(client.RecvdBytes()));
    };
    client.OnTransactionStart = [note] {
        note("TransactionStart");
    };
    client.OnTransactionStop = [note] {
        note("TransactionStop");
    };
    // These handlers only log; the bool& arguments are left unchanged.
    client.OnConnectionRequired = [note](bool&) {
        note("ConnectionRequired");
    };
    client.OnAuthenticationNeeded = [note](bool&) {
        note("AuthenticationNeeded");
    };
    client.OnSuccess = [note](TCmdType kind) {
        note(QStringLiteral("Success %1").arg(kind));
    };
    client.OnUnSupportedFunction = [note](TCmdType kind) {
        note(QStringLiteral("Unsupported %1").arg(kind));
    };
    client.OnFailure = [note](bool&, TCmdType kind) {
        note(QStringLiteral("Failure %1").arg(kind));
    };
}

// The handler holds this order, the client and the log by reference, so all three must outlive the
// connection. On connect it runs, in order: the change of directory, the optional hook, the
// transfer type, ALLO with the local file's size, then the append upload.
void OrderRun::install(FtpClient& client, NotificationLog& log) {
    client.OnConnect = [this, &client, &log] {
        log.events.append("Connect");
        client.ChangeDir(directory);
        if (afterChangeDir)
            afterChangeDir(client);
        client.Mode(MODE_BYTE);
        client.Allocate(LocalFileSize(localFile));
        client.UploadAppend(localFile, remotePath);
    };
}

void OrderRun::useLocalFileIn(const QTemporaryDir& dir) {
    ASSERT_TRUE(dir.isValid());
    localFile = dir.filePath("xLomberkAcq.txt");
    WriteFile(localFile, OrderBytes);
}

std::exception_ptr Outcome(const std::function<void()>& operation) {
    try {
        operation();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// An error that is no std::exception is not caught here and leaves ErrorOf.
QString ErrorOf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nothing raised>");
}

// The first catch clause that matches decides the prefix; anything that is no std::exception
// propagates to the caller.
QString TypedErrorOf(const std::exception_ptr& error) {
    if (!error)
        return QStringLiteral("<nothing raised>");
    try {
        std::rethrow_exception(error);
    } catch (const ESockError& e) {
        return QStringLiteral("ESockError: ") + QString::fromUtf8(e.what());
    } catch (const FTPException& e) {
        return QStringLiteral("FTPException: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

void PrepareClient(FtpClient& client, quint16 port) {
    client.Host = "localhost";
    client.Port = port;
    client.UserID = "1234567@localhost";
    client.Password = "demo2026";
    // Five bounds of 10 s each; the tests about time bounds lower them afterwards with
    // setTimeouts.
    client.setTimeouts({10000, 10000, 10000, 10000, 10000});
}

void PrepareOrder(FtpClient& client, quint16 port, NotificationLog& log, OrderRun& order) {
    PrepareClient(client, port);
    log.attach(client);
    order.install(client, log);
}

void RecordExchange(FtpClient& client, QStringList& exchange) {
    client.OnCommandSent = [&exchange](const QString& line) {
        // PORT's numbers change from run to run, so only the verb is kept, which keeps recorded
        // exchanges comparable.
        exchange.append(line.startsWith("PORT ") ? QStringLiteral("PORT") : line);
    };
    client.OnReplyReceived = [&exchange](const FtpReply& reply) {
        exchange.append(QString::number(reply.code()));
    };
}
