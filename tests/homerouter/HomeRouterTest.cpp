// Orders from a customer's computer behind a home router: this program runs in the home namespace of
// tools/home-router (a private address, a router that masquerades and lets nothing in, the vendor's
// servers across it) and sends orders with the program's FTP client. Outside that set-up it skips.
//
// In active mode the client listens on its private address and names it in PORT: every server refuses
// that address (bounce protection), and one that tries it anyway runs into the router; either way the
// order ends with a clear error within a bound and nothing arrives. In passive mode the client connects
// out, through the router, and the order arrives byte for byte, in clear text and over TLS.
#include "FtpTestDriver.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "transfer/OrderExchange.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

// The set-up as tools/home-router describes it to its command.
struct HomeNetwork {
    QString homeAddress = Env("HOME_ROUTER_HOME_ADDRESS");
    QString host = Env("HOME_ROUTER_HOST");
    QString caFile = Env("HOME_ROUTER_CA");
    QString user = Env("HOME_ROUTER_FTP_USER");
    QString password = Env("HOME_ROUTER_FTP_PASSWORD");

    bool present() const { return !homeAddress.isEmpty() && !host.isEmpty(); }
};

enum class Server {
    Demo,
    DemoWithoutBounceProtection,
    DemoBehindItsOwnNat,
    DemoWithClosedPassivePorts,
    Vsftpd,
    VsftpdWithoutBounceProtection
};

struct ServerSite {
    quint16 port = 0;
    QString root, user, password, missing;
};

ServerSite SiteOf(Server server) {
    const HomeNetwork network;
    switch (server) {
    case Server::Demo:
        return {Env("HOME_ROUTER_FTP_PORT").toUShort(),
                Env("HOME_ROUTER_FTP_ROOT"),
                network.user,
                network.password,
                {}};
    case Server::DemoWithoutBounceProtection:
        return {Env("HOME_ROUTER_LAX_FTP_PORT").toUShort(),
                Env("HOME_ROUTER_LAX_FTP_ROOT"),
                network.user,
                network.password,
                {}};
    case Server::DemoBehindItsOwnNat:
        return {Env("HOME_ROUTER_NATTED_FTP_PORT").toUShort(),
                Env("HOME_ROUTER_NATTED_FTP_ROOT"),
                network.user,
                network.password,
                {}};
    case Server::DemoWithClosedPassivePorts:
        return {Env("HOME_ROUTER_FIREWALLED_FTP_PORT").toUShort(),
                Env("HOME_ROUTER_FIREWALLED_FTP_ROOT"),
                network.user,
                network.password,
                {}};
    case Server::Vsftpd:
        return {Env("HOME_ROUTER_VSFTPD_PORT").toUShort(), Env("HOME_ROUTER_VSFTPD_ROOT"),
                QStringLiteral("anonymous"), QStringLiteral("orders@example.com"),
                Env("HOME_ROUTER_VSFTPD_MISSING")};
    case Server::VsftpdWithoutBounceProtection:
        return {Env("HOME_ROUTER_LAX_VSFTPD_PORT").toUShort(), Env("HOME_ROUTER_VSFTPD_ROOT"),
                QStringLiteral("anonymous"), QStringLiteral("orders@example.com"),
                Env("HOME_ROUTER_VSFTPD_MISSING")};
    }
    return {};
}

QList<QSslCertificate> Authority() {
    QFile file(HomeNetwork().caFile);
    return file.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
                                          : QList<QSslCertificate>();
}

QString KindOf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const FTPException&) {
        return QStringLiteral("refused");
    } catch (const ESockError&) {
        return QStringLiteral("socket");
    } catch (...) {
        return QStringLiteral("other");
    }
    return QStringLiteral("none");
}

// One order sent from the home computer, as the transfer form sends it.
struct Sent {
    std::exception_ptr error;
    QStringList exchange; // commands and reply codes as they went
    QStringList protectedConnections;
    qint64 elapsedMs = 0;
};

class HomeRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!network.present())
            GTEST_SKIP() << "runs on the home computer of tools/home-router only";
        ASSERT_TRUE(dir.isValid());
        localFile = dir.filePath("xLomberkAcq.txt");
        WriteFile(localFile, OrderBytes);
    }

    Sent Send(const ServerSite& site, FtpDataMode dataMode, bool tls, const FtpClient::Timeouts& timeouts,
              const QString& changeDir = QString()) {
        FtpClient client;
        client.DataMode = dataMode;
        client.Host = network.host;
        client.Port = site.port;
        client.UserID = site.user;
        client.Password = site.password;
        client.Tls = tls ? FtpTlsMode::Required : FtpTlsMode::Off;
        client.TlsCaCertificates = Authority();
        client.setTimeouts(timeouts);
        Sent sent;
        client.OnCommandSent = [&sent](const QString& line) {
            sent.exchange.append(line);
        };
        client.OnReplyReceived = [&sent](const FtpReply& reply) {
            sent.exchange.append(QString::number(reply.code()));
        };
        client.OnTlsEstablished = [&sent](const QString& connection, const QString&) {
            sent.protectedConnections.append(connection);
        };
        client.OnConnect = [&] {
            client.ChangeDir(changeDir);
            AppendOrderFile(client, localFile, RemotePath());
        };
        QElapsedTimer clock;
        clock.start();
        sent.error = Outcome([&] {
            client.Connect();
            client.Disconnect();
        });
        sent.elapsedMs = clock.elapsed();
        return sent;
    }

    QString RemotePath() const { return network.host + QStringLiteral("/xLomberkAcq.txt"); }
    QString ArrivedAt(const ServerSite& site) const { return site.root + '/' + RemotePath(); }
    // The vendor's order file as it stands; empty while there is none.
    QByteArray Held(const ServerSite& site) const {
        QFile file(ArrivedAt(site));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HomeNetwork network;
    QTemporaryDir dir;
    QString localFile;
};

struct ActiveCase {
    const char* name;
    Server server;
    bool tls;
    int replyBoundMs; // the client's bound for each reply; the program's own is 60 s
    QString kind;
    QString error; // a regular expression for the whole error text; {home} is the home address
};

// The program's own bounds, but for the one case about the client's bound.
FtpClient::Timeouts ProgramBounds(int replyMs) {
    FtpClient::Timeouts timeouts;
    timeouts.replyMs = replyMs;
    return timeouts;
}

TEST_F(HomeRouterTest, ActiveModeEndsWithAClearErrorWithinItsBoundAndNothingArrives) {
    const QList<ActiveCase> cases = {
        // Bounce protection: the server sees the router's address and refuses the home address in PORT.
        {"demo server", Server::Demo, false, 60000, "refused",
         R"(501 Rejected data connection to foreign address {home}:\d+\.)"},
        // TLS hides PORT from the router, but the server refuses it all the same.
        {"demo server, TLS", Server::Demo, true, 60000, "refused",
         R"(501 Rejected data connection to foreign address {home}:\d+\.)"},
        {"vsftpd", Server::Vsftpd, false, 60000, "refused", R"(500 Illegal PORT command\.)"},
        {"vsftpd, TLS", Server::Vsftpd, true, 60000, "refused", R"(500 Illegal PORT command\.)"},
        // A server that tries the home address anyway: the router drops its connection, and the server
        // gives up after its own 5 seconds, before the client's bound.
        {"no bounce protection", Server::DemoWithoutBounceProtection, false, 60000, "refused",
         R"(421 Active data channel timed out\.)"},
        // The same with a server slower to give up than the client: the client's bound ends it.
        {"no bounce protection, client's bound first", Server::DemoWithoutBounceProtection, false, 2000,
         "socket", R"(Timed out waiting for the server's reply)"},
    };
    for (const ActiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerSite site = SiteOf(c.server);
        if (!site.missing.isEmpty()) {
            std::cout << "home-router: " << c.name << ": skipped, " << site.missing.toStdString() << '\n';
            continue;
        }
        // vsftpd refuses the empty "CWD " before PORT would be reached; "." stands in for it here.
        const QString changeDir = c.server == Server::Vsftpd ? QStringLiteral(".") : QString();
        const QByteArray before = Held(site);
        const Sent sent = Send(site, FtpDataMode::Active, c.tls, ProgramBounds(c.replyBoundMs), changeDir);
        const QString error = ErrorOf(sent.error);
        std::cout << "home-router: active, " << c.name << ": \"" << error.toStdString() << "\" after "
                  << sent.elapsedMs << " ms\n";

        EXPECT_EQ(KindOf(sent.error), c.kind) << error.toStdString();
        const QString pattern =
            QString(c.error).replace("{home}", QRegularExpression::escape(network.homeAddress));
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(error).hasMatch())
            << error.toStdString();
        // What the router cannot fix: the client names its private address.
        const QString homePort =
            QStringLiteral("PORT ") + QString(network.homeAddress).replace('.', ',') + ',';
        EXPECT_TRUE(sent.exchange.filter(QRegularExpression("^PORT ")).value(0).startsWith(homePort))
            << sent.exchange.join(' ').toStdString();
        EXPECT_FALSE(sent.exchange.contains(QRegularExpression("^APPE ")))
            << "the order must stop at PORT: " << sent.exchange.join(' ').toStdString();
        // Bounded: the client's bound for the one reply it waits for, and a little for the rest.
        EXPECT_LT(sent.elapsedMs, c.replyBoundMs + 5000);
        EXPECT_EQ(Held(site), before) << "no order may arrive";
    }
}

struct PassiveCase {
    const char* name;
    Server server;
    bool tls;
    QString changeDir;    // the folder step's argument (VENDOR_FTP_DIRECTORY)
    QStringList dataPort; // the exchange from the first passive command to the reply to APPE
    int dataConnectionMs; // the client's bound for the data connection; the program's own is 60 s
    QString error;        // empty: the order arrives; else a regular expression for the whole error
};

TEST_F(HomeRouterTest, PassiveModeDeliversTheOrderByteForByteThroughTheRouter) {
    const QString appe = QStringLiteral("APPE ") + RemotePath();
    // APPE's preliminary reply is "1yz": 125 or 150, as the demo server may or may not have taken the
    // data connection yet.
    const QStringList extended = {"EPSV", "229", appe, "1yz"};
    const QList<PassiveCase> cases = {
        {"demo server", Server::Demo, false, "", extended, 60000, ""},
        // The data connection is protected and resumes the control connection's session, which the
        // demo server and vsftpd demand.
        {"demo server, TLS", Server::Demo, true, "", extended, 60000, ""},
        {"vsftpd", Server::Vsftpd, false, ".", extended, 60000, ""},
        {"vsftpd, TLS", Server::Vsftpd, true, ".", extended, 60000, ""},
        // A server that does not know EPSV and, behind a router of its own, names a private address in
        // its PASV reply: the client connects to the address it reached the server on.
        {"server behind its own NAT",
         Server::DemoBehindItsOwnNat,
         false,
         "",
         {"EPSV", "500", "PASV", "227", appe, "1yz"},
         60000,
         ""},
        // The one thing passive mode asks of the vendor: the server's passive ports open in its firewall.
        // Here they are not; the connection is dropped and the client's bound ends the wait.
        {"server with its passive ports closed",
         Server::DemoWithClosedPassivePorts,
         false,
         "",
         {"EPSV", "229"},
         3000,
         QStringLiteral(R"(Timed out connecting to the server's data port %1:5000\d)")
             .arg(QRegularExpression::escape(Env("HOME_ROUTER_SERVER_ADDRESS")))},
    };
    for (const PassiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerSite site = SiteOf(c.server);
        if (!site.missing.isEmpty()) {
            std::cout << "home-router: " << c.name << ": skipped, " << site.missing.toStdString() << '\n';
            continue;
        }
        FtpClient::Timeouts timeouts;
        timeouts.dataConnectionMs = c.dataConnectionMs;
        const QByteArray before = Held(site);
        const Sent sent = Send(site, FtpDataMode::Passive, c.tls, timeouts, c.changeDir);
        const QString error = ErrorOf(sent.error);
        std::cout << "home-router: passive, " << c.name << ": " << error.toStdString() << " after "
                  << sent.elapsedMs << " ms\n";

        const qsizetype from = sent.exchange.indexOf(c.dataPort.first());
        QStringList dataPort = sent.exchange.mid(from, c.dataPort.size());
        if (dataPort.size() == c.dataPort.size() && (dataPort.last() == "125" || dataPort.last() == "150"))
            dataPort.last() = "1yz";
        EXPECT_EQ(dataPort.join(' ').toStdString(), c.dataPort.join(' ').toStdString())
            << sent.exchange.join(' ').toStdString();
        EXPECT_FALSE(sent.exchange.contains(QRegularExpression("^PORT ")))
            << sent.exchange.join(' ').toStdString();
        if (c.error.isEmpty()) {
            EXPECT_FALSE(sent.error) << error.toStdString();
            EXPECT_EQ(Held(site), before + OrderBytes) << "the order, byte for byte, after what was there";
            const QStringList protectedConnections =
                c.tls ? QStringList{"control connection", "data connection"} : QStringList();
            EXPECT_EQ(sent.protectedConnections.join(", ").toStdString(),
                      protectedConnections.join(", ").toStdString());
        } else {
            EXPECT_TRUE(
                QRegularExpression(QRegularExpression::anchoredPattern(c.error)).match(error).hasMatch())
                << error.toStdString();
            EXPECT_LT(sent.elapsedMs, c.dataConnectionMs + 5000);
            EXPECT_EQ(Held(site), before) << "no order may arrive";
        }
    }
}

struct CheckRun {
    int exitCode = -1;
    QString output;
    qint64 elapsedMs = 0;
};

CheckRun CheckServer(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    CheckRun run;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CHECK_SERVER_PROGRAM), arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = QStringLiteral("<check_server did not finish>");
        return run;
    }
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

struct CheckCase {
    const char* name;
    Server server;
    QStringList arguments; // besides the server, its account and, with TLS, the authority
    bool tls;
    int exitCode;
    QStringList shown; // regular expressions for whole lines that must appear; {home} and {home,} stand
                       // for the home address with dots and with commas
    QString verdict;   // the last line
};

// What the vendor sees when running tools/check-server on a customer's computer: active mode fails with
// the server's refusal of the home address, the check tries passive mode and names the values to build
// with; passive mode passes.
TEST_F(HomeRouterTest, CheckServerFromTheHomeSideNamesTheValuesThatWork) {
    const QString activeRefused =
        R"(error: refused: 501 Rejected data connection to foreign address {home}:\d+\.)";
    const QString homePort = R"(-> PORT {home,},\d+,\d+)";
    const QString wouldArrive = "verdict: orders would arrive: the server took the append to %1; build with "
                                "-DVENDOR_FTP_DATA=passive "
                                "-DVENDOR_FTP_DIRECTORY=%2";
    const QString onlyPassive =
        "verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD \": the server refuses "
        "active "
        "data connections (\"PORT\") or cannot reach this computer; customers behind a home router need "
        "passive ones; they would with passive data connections and \"CWD \": build with "
        "-DVENDOR_FTP_DATA=passive -DVENDOR_FTP_DIRECTORY=";
    const QList<CheckCase> cases = {
        {"demo server, active",
         Server::Demo,
         {"--data", "active"},
         false,
         1,
         {homePort, activeRefused},
         onlyPassive},
        {"demo server, TLS, active",
         Server::Demo,
         {"--data", "active"},
         true,
         1,
         {homePort, activeRefused},
         onlyPassive},
        {"demo server, TLS, passive",
         Server::Demo,
         {"--data", "passive"},
         true,
         0,
         {"-> EPSV", R"(   TLS on the data connection: .*)"},
         wouldArrive.arg(RemotePath(), "")},
        {"vsftpd, TLS, passive, \"CWD .\"",
         Server::Vsftpd,
         {"--data", "passive", "--directory", "."},
         true,
         0,
         {"-> CWD .", "-> EPSV"},
         wouldArrive.arg(RemotePath(), ".")},
        // Servers without bounce protection take the home address and run into the router: whether the
        // server gives up first (421 at PORT after its 5 seconds), the check's bound ends the wait for the
        // reply to PORT, or a server that took PORT at once stays silent after APPE while it tries to
        // connect, the check tries passive on a fresh connection and names the values that work. vsftpd
        // opens and locks the order file before it connects, so the passive append waits until the first
        // session gives up (its 5 seconds): the check's bound of 3 seconds ends the first wait and spans
        // the second.
        {"demo server without bounce protection, active",
         Server::DemoWithoutBounceProtection,
         {"--data", "active"},
         false,
         1,
         {homePort, R"(<- 421 Active data channel timed out\.)",
          R"(error: refused: 421 Active data channel timed out\.)"},
         onlyPassive},
        {"demo server without bounce protection, active, the check's bound first",
         Server::DemoWithoutBounceProtection,
         {"--data", "active", "--timeout", "2"},
         false,
         1,
         {homePort, "error: socket or TLS error: Timed out waiting for the server's reply"},
         onlyPassive},
        {"vsftpd without bounce protection, TLS, active, \"CWD .\", the check's bound first",
         Server::VsftpdWithoutBounceProtection,
         {"--data", "active", "--directory", ".", "--timeout", "3"},
         true,
         1,
         {homePort, R"(<- 200 PORT command successful\. Consider using PASV\.)",
          "-> APPE " + QRegularExpression::escape(RemotePath()),
          "error: socket or TLS error: Timed out waiting for the server's reply"},
         "verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD .\": the server refuses "
         "active data connections (\"PORT\") or cannot reach this computer; customers behind a home router "
         "need passive ones; they would with passive data connections and \"CWD .\": build with "
         "-DVENDOR_FTP_DATA=passive -DVENDOR_FTP_DIRECTORY=."},
        // The build values as they stand: the check finds both that vsftpd needs.
        {"vsftpd, TLS, active, \"CWD \"",
         Server::Vsftpd,
         {"--data", "active", "--directory", ""},
         true,
         1,
         {"error: refused: 550 Failed to change directory.", homePort,
          "error: refused: 500 Illegal PORT command."},
         "verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD \": the server refuses the "
         "empty \"CWD \" that the program sends right after the login, so the program stops there; they "
         "would "
         "with passive data connections and \"CWD .\": build with -DVENDOR_FTP_DATA=passive "
         "-DVENDOR_FTP_DIRECTORY=."},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerSite site = SiteOf(c.server);
        if (!site.missing.isEmpty()) {
            std::cout << "home-router: check-server, " << c.name << ": skipped, "
                      << site.missing.toStdString() << '\n';
            continue;
        }
        QStringList arguments = {"--host", network.host, "--port",     QString::number(site.port),
                                 "--user", site.user,    "--password", site.password};
        arguments +=
            c.tls ? QStringList{"--tls", "required", "--ca", network.caFile} : QStringList{"--tls", "off"};
        const QByteArray before = Held(site);
        const CheckRun run = CheckServer(arguments + c.arguments);
        std::cout << "home-router: check-server, " << c.name << ", after " << run.elapsedMs
                  << " ms: " << run.output.trimmed().section('\n', -1).toStdString() << '\n';

        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
        const QStringList lines = run.output.split('\n');
        for (const QString& shown : c.shown) {
            const QString pattern = QString(shown)
                                        .replace("{home,}", QString(network.homeAddress).replace('.', ','))
                                        .replace("{home}", QRegularExpression::escape(network.homeAddress));
            EXPECT_TRUE(lines.indexOf(QRegularExpression(QRegularExpression::anchoredPattern(pattern))) >= 0)
                << pattern.toStdString() << " in:\n"
                << run.output.toStdString();
        }
        EXPECT_EQ(run.output.trimmed().section('\n', -1).toStdString(), c.verdict.toStdString());
        // The check appends nothing: its order file is empty.
        EXPECT_EQ(Held(site), before);
    }
}

} // namespace
