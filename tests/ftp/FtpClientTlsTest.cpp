// The client over TLS: against pyftpdlib's TLS server with certificates made on the fly and a recording
// relay on both connections, and against a scripted server for the faults that a real one does not show.
#include "FtpTestDriver.h"
#include "PyFtpServer.h"
#include "RecordingRelay.h"
#include "ScriptedFtpServer.h"
#include "TestPki.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpTls.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// What nobody on the path may read once TLS has been asked for: the account and the order.
const QByteArrayList Secrets = {
    "USER", "PASS", "1234567@localhost", "demo2026", "Rossi Mario", "mario@example.com", "xLomberkAcq"};

// The first TLS record of a connection is a handshake record (content type 22, version 3.x).
bool StartsWithTlsHandshake(const QByteArray& bytes) {
    return bytes.size() > 5 && bytes[0] == 0x16 && bytes[1] == 0x03;
}

QStringList ReadableSecrets(const QByteArray& bytes) {
    QStringList found;
    for (const QByteArray& secret : Secrets) {
        if (bytes.contains(secret))
            found.append(QString::fromLatin1(secret));
    }
    return found;
}

// The commands as the client handed them over, the PORT line's numbers replaced by "PORT".
struct CommandLog {
    QStringList lines;
    quint16 dataPort = 0; // from the last PORT line
    void attach(FtpClient& client) {
        client.OnCommandSent = [this](const QString& line) {
            if (line.startsWith("PORT ")) {
                const QStringList numbers = line.mid(5).split(',');
                dataPort = static_cast<quint16>(numbers.value(4).toUInt() * 256 + numbers.value(5).toUInt());
                lines.append("PORT");
            } else {
                lines.append(line);
            }
        };
    }
};

const QStringList TlsOrderCommands = {
    "AUTH TLS", "USER 1234567@localhost", "PASS demo2026", "PBSZ 0", "PROT P", "CWD ", "TYPE L 8"};

// pyftpdlib with TLS and the account of the vendor's server; the control connection and the data
// connections that it opens both pass through relays that keep every byte.
class TlsRealServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
        order.useLocalFileIn(dir);
    }

    void StartServer(const TestPki::Identity* identity) {
        QStringList arguments{"--data-via", QString::number(dataRelay.port())};
        if (identity)
            arguments << PyFtpTlsArguments(identity->certificateFile, identity->keyFile);
        server = std::make_unique<PyFtpServer>(PYFTPD_SCRIPT, "1234567@localhost", "demo2026", arguments);
        ASSERT_TRUE(server->failure().isEmpty()) << server->failure().toStdString();
        controlRelay.setTarget(QHostAddress::LocalHost, server->port());
    }

    void Prepare() {
        PrepareOrder(client, controlRelay.port(), log, order);
        client.Tls = FtpTlsMode::Required;
        client.TlsCaCertificates = pki.authority;
        commands.attach(client);
        const auto send = client.OnCommandSent;
        client.OnCommandSent = [this, send](const QString& line) {
            send(line);
            // The server connects to the relay, which must know where we listen.
            if (line.startsWith("PORT "))
                dataRelay.setTarget(QHostAddress::LocalHost, commands.dataPort);
        };
    }

    QString RemoteFile() const { return server->pathOf("localhost/xLomberkAcq.txt"); }

    const TestPki& pki = TestPki::instance();
    QTemporaryDir dir;
    RecordingRelay controlRelay, dataRelay;
    std::unique_ptr<PyFtpServer> server;
    FtpClient client;
    NotificationLog log;
    OrderRun order;
    CommandLog commands;
};

TEST_F(TlsRealServerTest, OrderArrivesByteForByteAndNothingReadablePassesOnTheWay) {
    StartServer(&pki.localhost);
    Prepare();
    client.Connect();
    client.Disconnect();

    EXPECT_EQ(ReadFile(RemoteFile()), OrderBytes);
    const QString size = QString::number(OrderBytes.size());
    EXPECT_EQ(commands.lines, TlsOrderCommands + QStringList({"ALLO " + size, "PORT",
                                                              "APPE localhost/xLomberkAcq.txt", "QUIT"}));
    // The notifications are those of a clear-text order.
    EXPECT_EQ(log.events, (QStringList{"Connect", "Success 0", "Success 14", "Success 14", "TransactionStart",
                                       QStringLiteral("PacketSent %1 of %1").arg(size), "TransactionStop",
                                       "Success 10", "Disconnect"}));

    const QByteArray control = controlRelay.towardTarget;
    ASSERT_TRUE(control.startsWith("AUTH TLS\r\n")) << control.left(40).toStdString();
    const QByteArray afterAuth = control.mid(10);
    EXPECT_TRUE(StartsWithTlsHandshake(afterAuth));
    EXPECT_EQ(ReadableSecrets(afterAuth), QStringList());
    EXPECT_FALSE(controlRelay.fromTarget.contains("Login successful"));

    EXPECT_EQ(dataRelay.connections, 1);
    EXPECT_TRUE(StartsWithTlsHandshake(dataRelay.towardTarget))
        << "we are the TLS client on the data connection";
    EXPECT_EQ(ReadableSecrets(dataRelay.towardTarget), QStringList());
    EXPECT_FALSE(dataRelay.towardTarget.contains(OrderBytes.left(8)));
}

TEST_F(TlsRealServerTest, DataConnectionWithoutTheResumedSessionIsRefused) {
    // The server demands that the data connection resume the control connection's session. A client that
    // does not offer it is turned away, which shows that the order above got through by resuming it.
    StartServer(&pki.localhost);
    Prepare();
    client.setTlsSessionReuseForTesting(false);
    const QString error = TypedErrorOf(Outcome([this] { client.Connect(); }));
    EXPECT_TRUE(error.contains("522 SSL connection failed: session reuse required")) << error.toStdString();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(ReadFile(RemoteFile()), QByteArray()) << "APPE creates the file; nothing may be in it";
    EXPECT_EQ(ReadableSecrets(dataRelay.towardTarget), QStringList());
}

TEST_F(TlsRealServerTest, VendorsAuthorityFromItsFileIsTrusted) {
    // As the program gives it: the compiled-in file rather than its certificates.
    StartServer(&pki.localhost);
    Prepare();
    client.TlsCaCertificates.clear();
    client.TlsCaFile = pki.authorityFile;
    client.Connect();
    client.Disconnect();
    EXPECT_EQ(ReadFile(RemoteFile()), OrderBytes);
    EXPECT_EQ(dataRelay.connections, 1);
}

TEST_F(TlsRealServerTest, UnreadableAuthorityFileStopsBeforeAnythingIsSent) {
    // A file that holds no certificate must not quietly leave the vendor's authority out.
    StartServer(&pki.localhost);
    Prepare();
    client.TlsCaCertificates.clear();
    for (const QString& file : {dir.filePath("no-such-file.pem"), order.localFile}) {
        client.TlsCaFile = file;
        const QString error = TypedErrorOf(Outcome([this] { client.Connect(); }));
        EXPECT_EQ(error,
                  QStringLiteral("ESockError: TLS is not available: the certificate file \"%1\" holds no "
                                 "certificate that can be read")
                      .arg(file))
            << file.toStdString();
        EXPECT_FALSE(client.Connected());
    }
    EXPECT_EQ(controlRelay.towardTarget, QByteArray());
    EXPECT_EQ(log.events, QStringList());
}

struct RefusalCase {
    const char* name;
    TestPki::Identity TestPki::*identity; // the server's certificate; null: no TLS at all
    QString error;                        // a regular expression
    QByteArray controlInClear;            // the readable bytes that reached the server
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class TlsRefusalTest : public TlsRealServerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TlsRefusalTest, EndsWithAClearErrorBeforeTheAccountOrTheOrderIsSent) {
    const RefusalCase& c = GetParam();
    StartServer(c.identity ? &(pki.*(c.identity)) : nullptr);
    Prepare();
    const QString error = TypedErrorOf(Outcome([this] { client.Connect(); }));
    EXPECT_TRUE(QRegularExpression(c.error).match(error).hasMatch()) << error.toStdString();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(log.events, (QStringList{"ConnectionFailed", "Disconnect"}));

    const QByteArray control = controlRelay.towardTarget;
    EXPECT_TRUE(control.startsWith(c.controlInClear)) << control.left(40).toStdString();
    const QByteArray rest = control.mid(c.controlInClear.size());
    EXPECT_TRUE(rest.isEmpty() || StartsWithTlsHandshake(rest));
    EXPECT_EQ(ReadableSecrets(control), QStringList());
    EXPECT_EQ(dataRelay.connections, 0);
    EXPECT_FALSE(QFile::exists(RemoteFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TlsRefusalTest,
    ::testing::Values(
        RefusalCase{
            "certificate_for_another_host", &TestPki::otherHost,
            "^ESockError: TLS host name mismatch: the server's certificate is for other-host\\.example, "
            "not for \"localhost\"$",
            "AUTH TLS\r\n"},
        RefusalCase{"untrusted_certificate", &TestPki::untrusted,
                    "^ESockError: TLS certificate verification failed: .*self-signed", "AUTH TLS\r\n"},
        RefusalCase{
            "server_without_tls", nullptr,
            "^ESockError: The server refused TLS: \"AUTH TLS\" was answered \"500 Command \"AUTH\" not "
            "understood\\.\"$",
            "AUTH TLS\r\nQUIT\r\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(TlsRealServerTest, CertificateAuthorityLeftOutFailsVerification) {
    // A server with the vendor's own authority is trusted only through the certificates given to the
    // client; the system's authorities alone do not vouch for it.
    StartServer(&pki.localhost);
    Prepare();
    client.TlsCaCertificates.clear();
    const QString error = TypedErrorOf(Outcome([this] { client.Connect(); }));
    EXPECT_TRUE(error.startsWith("ESockError: TLS certificate verification failed: ")) << error.toStdString();
    EXPECT_EQ(commands.lines, (QStringList{"AUTH TLS"}));
}

TEST(TlsClientConfiguration, TrustsTheSystemsAuthoritiesBesideTheVendorsOwn) {
    const TestPki& pki = TestPki::instance();
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    ASSERT_FALSE(system.isEmpty()) << "no system authorities here to look for";

    // With the vendor's own: every authority of the system, and the vendor's.
    const QList<QSslCertificate> trusted = ftptls::ClientConfiguration(pki.authority).caCertificates();
    qsizetype missing = 0;
    for (const QSslCertificate& authority : system)
        missing += trusted.contains(authority) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "of " << system.size() << " system authorities";
    EXPECT_TRUE(trusted.contains(pki.authority.first()));

    // Without: the list as Qt made it (on Windows, the certificate store read at start), and Qt still free
    // to load the system's on demand. Setting a list, even the same one, takes that away; the configurations
    // compare equal only when it was already gone.
    const QSslConfiguration plain = ftptls::ClientConfiguration({});
    EXPECT_EQ(plain.caCertificates(), QSslConfiguration::defaultConfiguration().caCertificates());
    QSslConfiguration fixedList = plain;
    fixedList.setCaCertificates(plain.caCertificates());
    EXPECT_NE(plain, fixedList) << "loading the system's authorities on demand was turned off";
#ifdef _WIN32
    EXPECT_EQ(plain.caCertificates().size(), system.size()) << "the store's authorities, read at start";
#endif
}

TEST(TlsClientConfiguration, AuthoritiesFromAFileLeaveTheSystemsToBeLoadedOnDemand) {
    const TestPki& pki = TestPki::instance();
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    const QSslConfiguration defaults = QSslConfiguration::defaultConfiguration();

    // The file's authority beside the list as Qt made it (on Linux none, on Windows the store's), and Qt
    // still free to load the system's on demand: the same list set as a list compares unequal.
    const QSslConfiguration fromFile = ftptls::ClientConfiguration({}, pki.authorityFile);
    EXPECT_EQ(fromFile.caCertificates(), defaults.caCertificates() + pki.authority);
    QSslConfiguration fixedList = fromFile;
    fixedList.setCaCertificates(fromFile.caCertificates());
    EXPECT_NE(fromFile, fixedList) << "loading the system's authorities on demand was turned off";
    // Another file, then the first again: each its own authority, though a file's are kept once read.
    const QList<QSslCertificate> other = QSslCertificate::fromPath(pki.untrusted.certificateFile);
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(ftptls::ClientConfiguration({}, pki.untrusted.certificateFile).caCertificates(),
              defaults.caCertificates() + other);
    EXPECT_EQ(ftptls::ClientConfiguration({}, pki.authorityFile), fromFile);

    // A file and a list: the list route, with the system's authorities, the file's and the list's.
    const QList<QSslCertificate> both =
        ftptls::ClientConfiguration(other, pki.authorityFile).caCertificates();
    EXPECT_TRUE(both.contains(pki.authority.first()));
    EXPECT_TRUE(both.contains(other.first()));
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    ASSERT_FALSE(system.isEmpty());
    EXPECT_TRUE(both.contains(system.first()) && both.contains(system.last()));
}

// Faults that pyftpdlib cannot be made to show, from a scripted server with a real TLS stack.
struct ScriptedFault {
    const char* name;
    std::function<void(ScriptedFtpServer&, FtpClient&)> setup;
    QByteArrayList lines; // the commands that the server received, as far as they can be read
    QString error;
    QStringList events;
};

void PrintTo(const ScriptedFault& c, std::ostream* out) {
    *out << c.name;
}

class TlsScriptedFaultTest : public ::testing::TestWithParam<ScriptedFault> {};

TEST_P(TlsScriptedFaultTest, StopsWithoutSendingTheOrder) {
    const ScriptedFault& c = GetParam();
    const TestPki& pki = TestPki::instance();
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    QTemporaryDir dir;
    ScriptedFtpServer server;
    server.tlsCertificate = pki.localhost.certificate;
    server.tlsKey = pki.localhost.key;
    FtpClient client;
    NotificationLog log;
    OrderRun order;
    order.useLocalFileIn(dir);
    PrepareOrder(client, server.port(), log, order);
    client.Tls = FtpTlsMode::Required;
    client.TlsCaCertificates = pki.authority;
    c.setup(server, client);

    QString error = TypedErrorOf(Outcome([&] { client.Connect(); }));
    error.replace(QString::number(server.port()), "{port}");
    EXPECT_TRUE(QRegularExpression(c.error).match(error).hasMatch()) << error.toStdString();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(log.events, c.events);
    // A handshake that the server never answers reaches it as bytes that may look like lines.
    QByteArrayList readable;
    for (const QByteArray& line : server.lines) {
        if (!QRegularExpression("^[ -~]*$").match(QString::fromLatin1(line)).hasMatch())
            continue;
        readable.append(line.startsWith("PORT ") ? QByteArray("PORT") : line);
    }
    EXPECT_EQ(readable, c.lines);
    for (const QByteArray& line : server.linesInClear)
        EXPECT_FALSE(line.startsWith("USER") || line.startsWith("PASS")) << line.toStdString();
    EXPECT_EQ(server.data, QByteArray());
}

const QStringList LoginFailed = {"ConnectionFailed", "Disconnect"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TlsScriptedFaultTest,
    ::testing::Values(
        ScriptedFault{
            "protection_buffer_refused",
            [](ScriptedFtpServer& server, FtpClient&) {
                server.answers["PBSZ"] = {"503 PBSZ not allowed now\r\n"};
            },
            {"AUTH TLS", "USER 1234567@localhost", "PASS demo2026", "PBSZ 0", "QUIT"},
            "^ESockError: The server refused to protect the data connection: \"PBSZ 0\" was answered "
            "\"503 PBSZ not allowed now\"$",
            LoginFailed},
        ScriptedFault{
            "private_data_connection_refused",
            [](ScriptedFtpServer& server, FtpClient&) {
                server.answers["PROT"] = {"534 Protection level not supported\r\n"};
            },
            {"AUTH TLS", "USER 1234567@localhost", "PASS demo2026", "PBSZ 0", "PROT P", "QUIT"},
            "^ESockError: The server refused to protect the data connection: \"PROT P\" was answered "
            "\"534 Protection level not supported\"$",
            LoginFailed},
        ScriptedFault{
            "unprotected_reply_after_agreeing_to_tls",
            [](ScriptedFtpServer& server, FtpClient&) {
                // What someone on the path could slip in before the handshake.
                server.answers["AUTH"] = {"234 Go ahead\r\n230 Logged in\r\n"};
            },
            {"AUTH TLS"}, // the closing "QUIT" reaches a server that waits for a handshake
            "^ESockError: TLS handshake failed: the server sent unprotected data after agreeing to TLS$",
            LoginFailed},
        ScriptedFault{"no_handshake_after_agreeing_to_tls",
                      [](ScriptedFtpServer& server, FtpClient& client) {
                          server.startTlsAfterAuth = false;
                          FtpClient::Timeouts bounds = client.timeouts();
                          bounds.tlsHandshakeMs = 300;
                          client.setTimeouts(bounds);
                      },
                      {"AUTH TLS"},
                      "^ESockError: Timed out in the TLS handshake with localhost:\\{port\\}$",
                      LoginFailed},
        ScriptedFault{
            "untrusted_certificate_on_the_data_connection",
            [](ScriptedFtpServer& server, FtpClient&) {
                server.dataTlsCertificate = TestPki::instance().untrusted.certificate;
                server.dataTlsKey = TestPki::instance().untrusted.key;
            },
            {"AUTH TLS", "USER 1234567@localhost", "PASS demo2026", "PBSZ 0", "PROT P", "CWD ", "TYPE L 8",
             "ALLO " + QByteArray::number(OrderBytes.size()), "PORT", "APPE localhost/xLomberkAcq.txt",
             "QUIT"},
            "^ESockError: TLS certificate verification failed on the data connection: .*self-signed.*; "
            "the server replied \"522 Data connection TLS handshake failed\"$",
            {"Connect", "Success 0", "Success 14", "Success 14", "Disconnect"}}),
    [](const ::testing::TestParamInfo<ScriptedFault>& info) { return std::string(info.param.name); });

} // namespace
