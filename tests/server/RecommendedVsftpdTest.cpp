// The recommended order server of server/vsftpd/, set up by its own account script and running its own
// configuration file: an order arrives byte for byte over TLS with the data connection resuming the
// session, through the program's FTP client, in either data mode; every command outside the order's
// exchange is refused and changes nothing; an append that stalls delays the next order without losing it;
// logins without TLS, and for any other account, are refused.
#include "RecommendedVsftpd.h"
#include "ServerTestSupport.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "ftp/FtpPassiveReply.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpTls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>

namespace {

class RecommendedVsftpdTest : public ::testing::Test {
protected:
    // One server for the suite: its set-up (certificates, account) takes about a second.
    static void SetUpTestSuite() { server = std::make_unique<RecommendedVsftpd>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (!server->skip().isEmpty())
            GTEST_SKIP() << server->skip().toStdString();
        ASSERT_TRUE(server->failure().isEmpty()) << server->failure().toStdString();
        ASSERT_TRUE(folder.isValid());
    }

    // The client as the program sets it up for this server: TLS, the test authority, the order account.
    void Prepare(FtpClient& client, QStringList& exchange) {
        client.Host = QStringLiteral("localhost");
        client.Port = server->port();
        client.UserID = RecommendedVsftpd::User;
        client.Password = RecommendedVsftpd::Password;
        client.Tls = FtpTlsMode::Required;
        client.TlsCaCertificates = server->authority();
        RecordExchange(client, exchange);
    }

    static std::unique_ptr<RecommendedVsftpd> server;
    QTemporaryDir folder;
};

std::unique_ptr<RecommendedVsftpd> RecommendedVsftpdTest::server;

TEST_F(RecommendedVsftpdTest, OrdersAppendByteForByteOverTlsWithTheSessionResumed) {
    const QByteArray before = ReadFile(server->orderFile());
    ASSERT_NE(before, "<missing>") << "the account script makes the order file";

    struct Case {
        const char* name;
        FtpDataMode dataMode;
        bool sessionReuse;
        const char* dataPort; // the exchange of the data port step; empty: refused at the data connection
    };
    const Case cases[] = {
        {"active", FtpDataMode::Active, true, "PORT | 200"},
        // The recommended build: the program connects out to one of the server's passive ports.
        {"passive", FtpDataMode::Passive, true, "EPSV | 229"},
        // A data connection that does not resume the control connection's session is refused.
        {"active, session not resumed", FtpDataMode::Active, false, ""},
        {"passive, session not resumed", FtpDataMode::Passive, false, ""},
    };
    QByteArray held = before;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray order = OrderRecordBytes(++number);
        const QString localFile = folder.filePath("xLomberkAcq.txt");
        WriteFile(localFile, order);
        FtpClient client;
        QStringList exchange;
        Prepare(client, exchange);
        client.DataMode = c.dataMode;
        client.setTlsSessionReuseForTesting(c.sessionReuse);
        const QString error = ErrorOf(Outcome([&] {
            SendOrder(client, RecommendedVsftpd::Directory, localFile, "localhost/xLomberkAcq.txt");
            client.Disconnect();
        }));
        if (QByteArrayView(c.dataPort).isEmpty()) {
            EXPECT_TRUE(exchange.contains("522")) << exchange.join(' ').toStdString();
            EXPECT_TRUE(error.contains("session reuse required")) << error.toStdString();
            EXPECT_TRUE(ReadFile(server->orderFile()) == held) << "nothing arrives";
            continue;
        }
        EXPECT_EQ(error.toStdString(), "<nothing raised>") << server->log().toStdString();
        // The final 226 also says that the data connection ended with a TLS close (strict_ssl_read_eof).
        EXPECT_EQ(
            exchange.join(" | ").toStdString(),
            QStringLiteral("220 | AUTH TLS | 234 | USER orders | 331 | PASS order-test-2026 | 230 | "
                           "PBSZ 0 | 200 | PROT P | 200 | CWD . | 250 | TYPE L 8 | 200 | ALLO %1 | 202 | "
                           "%2 | APPE localhost/xLomberkAcq.txt | 150 | 226 | QUIT | 221")
                .arg(order.size())
                .arg(QLatin1String(c.dataPort))
                .toStdString());
        // Each order lands after the last, on the existing file.
        held += order;
        EXPECT_TRUE(ReadFile(server->orderFile()) == held);
    }
}

// A bare control connection, for the commands that the program never sends.
class ControlSession {
public:
    // Connects, reads the greeting, protects the connection and logs in as the order account.
    QString logIn(quint16 port, const QList<QSslCertificate>& authority) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(10000))
            return "no connection";
        QString trouble = expect("", "220");
        if (!trouble.isEmpty())
            return trouble;
        if (!(trouble = expect("AUTH TLS", "234")).isEmpty())
            return trouble;
        socket.setSslConfiguration(ftptls::ClientConfiguration(authority));
        socket.setPeerVerifyName(QStringLiteral("localhost"));
        socket.startClientEncryption();
        if (!socket.waitForEncrypted(10000))
            return "TLS: " + socket.errorString();
        for (const auto& [line, code] :
             {std::pair{QString("USER ") + RecommendedVsftpd::User, "331"},
              std::pair{QString("PASS ") + RecommendedVsftpd::Password, "230"},
              std::pair{QString("PBSZ 0"), "200"}, std::pair{QString("PROT P"), "200"}})
            if (!(trouble = expect(line, code)).isEmpty())
                return trouble;
        return QString();
    }

    // Sends a line (none when empty) and returns the first line of the reply, or what went wrong.
    QString command(const QString& line) {
        if (!line.isEmpty()) {
            socket.write(line.toLatin1() + "\r\n");
            socket.flush();
        }
        while (!reader.hasReply()) {
            if (!socket.waitForReadyRead(10000))
                return "<no reply>";
            reader.feed(socket.readAll());
        }
        return reader.takeReply().text();
    }

private:
    QString expect(const QString& line, const QString& code) {
        const QString reply = command(line);
        return reply.startsWith(code + ' ') ? QString() : line + " -> " + reply;
    }

    QSslSocket socket;
    FtpReplyReader reader;
};

TEST_F(RecommendedVsftpdTest, EveryCommandOutsideTheOrdersExchangeIsRefusedAndChangesNothing) {
    const QByteArray before = ReadFile(server->orderFile());
    ControlSession session;
    ASSERT_EQ(session.logIn(server->port(), server->authority()), "");

    struct Case {
        const char* command;
        const char* reply; // the beginning of the reply's first line
    };
    // A data port is offered first, so a data command would have one to run on.
    const Case cases[] = {
        {"PASV", "227 Entering Passive Mode (127,0,0,1,"},
        {"LIST", "550 Permission denied."},
        {"NLST localhost", "550 Permission denied."},
        {"MLSD", "550 Permission denied."},
        {"STAT localhost", "550 Permission denied."},
        {"RETR localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"SIZE localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"MDTM localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"STOR localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"STOU", "550 Permission denied."},
        {"REST 0", "550 Permission denied."},
        {"DELE localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"RNFR localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"RNTO localhost/taken.txt", "550 Permission denied."},
        {"MKD localhost/new", "550 Permission denied."},
        {"XMKD localhost/new", "550 Permission denied."},
        {"RMD localhost", "550 Permission denied."},
        {"SITE CHMOD 666 localhost/xLomberkAcq.txt", "550 Permission denied."},
        {"PWD", "550 Permission denied."},
        // Append is allowed, but only to the existing order file: the account can create no file.
        {"APPE localhost/new.txt", "553 Could not create file."},
        {"APPE new.txt", "553 Could not create file."},
        // Locked into its home: the host's folders are not there.
        {"CWD /etc", "550 Failed to change directory."},
        {"CWD ..", "250 Directory successfully changed."},
        {"APPE etc/passwd", "553 Could not create file."},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(session.command(c.command).startsWith(c.reply)) << c.command;

    EXPECT_TRUE(ReadFile(server->orderFile()) == before);
    EXPECT_EQ(QDir(server->home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"localhost"});
    EXPECT_EQ(
        QDir(server->home() + "/localhost").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"xLomberkAcq.txt"});
}

// vsftpd holds the order file's write lock from the start of an append to its end. A customer whose
// connection breaks right after "APPE" holds it until the configuration's data connection bound ends the
// session; the next customer's order waits meanwhile and must still arrive, within the program's own
// bound for a reply (60 seconds; vsftpd's default bound, 300, and Debian's sample, 120, outlast it).
TEST_F(RecommendedVsftpdTest, AnAppendThatStallsDelaysTheNextOrderButDoesNotLoseIt) {
    const QByteArray before = ReadFile(server->orderFile());
    ControlSession stalled;
    ASSERT_EQ(stalled.logIn(server->port(), server->authority()), "");
    ASSERT_EQ(stalled.command("CWD ."), "250 Directory successfully changed.");
    const std::optional<quint16> dataPort = ParseExtendedPassiveReply(stalled.command("EPSV").toLatin1());
    ASSERT_TRUE(dataPort);
    QTcpSocket data; // connected, and then silent: no TLS handshake, no bytes
    data.connectToHost(QHostAddress::LocalHost, *dataPort);
    ASSERT_TRUE(data.waitForConnected(10000));
    ASSERT_EQ(stalled.command("APPE localhost/xLomberkAcq.txt"), "150 Ok to send data.");

    const QByteArray order = OrderRecordBytes(60);
    const QString localFile = folder.filePath("xLomberkAcq.txt");
    WriteFile(localFile, order);
    QProcess sender;
    sender.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    sender.start(QStringLiteral(SEND_ORDER_PROGRAM),
                 {"--port", QString::number(server->port()), "--user", RecommendedVsftpd::User, "--password",
                  RecommendedVsftpd::Password, "--ca", server->authorityFile(), "--directory",
                  RecommendedVsftpd::Directory, "--data", "passive", "--timeout", "60", "--file", localFile});
    ASSERT_TRUE(sender.waitForFinished(90000));
    const qint64 waitedMs = clock.elapsed();
    std::cout << "the next order ended " << waitedMs << " ms after it started, behind a stalled append\n";
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAll().toStdString();
    EXPECT_TRUE(ReadFile(server->orderFile()) == before + order) << "the stalled append adds nothing";
}

TEST_F(RecommendedVsftpdTest, LoginsWithoutTlsOrForAnotherAccountAreRefused) {
    struct Case {
        const char* name;
        FtpTlsMode tls;
        QString user, password;
        QString refusal;  // the error that ends the login
        QString exchange; // commands and replies, " | " between them
    };
    const Case cases[] = {
        {"the order account in clear text: refused before its password goes out", FtpTlsMode::Off,
         RecommendedVsftpd::User, RecommendedVsftpd::Password,
         "530 Non-anonymous sessions must use encryption.",
         "220 | USER orders | 530 Non-anonymous sessions must use encryption. | QUIT"},
        {"another system account: refused before a password is asked for", FtpTlsMode::Required, "root",
         "secret", "530 Permission denied.",
         "220 | AUTH TLS | 234 | USER root | 530 Permission denied. | QUIT | 221"},
        {"an anonymous login", FtpTlsMode::Required, "anonymous", "guest@example.com",
         "530 Anonymous sessions may not use encryption.",
         "220 | AUTH TLS | 234 | USER anonymous | 530 Anonymous sessions may not use encryption. | QUIT | "
         "221"},
        {"the order account with a wrong password", FtpTlsMode::Required, RecommendedVsftpd::User, "wrong",
         "530 Login incorrect.",
         "220 | AUTH TLS | 234 | USER orders | 331 | PASS wrong | 530 Login incorrect. | QUIT | 221"},
    };
    for (const Case& c : cases) {
        FtpClient client;
        QStringList exchange;
        Prepare(client, exchange);
        client.Tls = c.tls;
        client.UserID = c.user;
        client.Password = c.password;
        client.OnReplyReceived = [&exchange](const FtpReply& reply) {
            exchange.append(reply.code() >= 400 ? reply.text() : QString::number(reply.code()));
        };
        bool loggedIn = false;
        client.OnConnect = [&loggedIn] {
            loggedIn = true;
        };
        const QString error = ErrorOf(Outcome([&] { client.Connect(); }));
        EXPECT_FALSE(loggedIn) << c.name;
        EXPECT_EQ(error.toStdString(), c.refusal.toStdString()) << c.name;
        EXPECT_EQ(exchange.join(" | ").toStdString(), c.exchange.toStdString()) << c.name;
    }
}

} // namespace
