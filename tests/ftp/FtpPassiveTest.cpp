// Passive data connections: the replies that name the port, read without a server; then the client in
// passive mode against a scripted server (every reply range, the fall-back from EPSV to PASV, a port that
// refuses or never accepts) and against pyftpdlib in clear text and over TLS with the session resumed.
#include "ClosedPort.h"
#include "FtpTestDriver.h"
#include "PyFtpServer.h"
#include "RecordingRelay.h"
#include "ScriptedFtpServer.h"
#include "TestPki.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpPassiveReply.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

struct ReplyCase {
    const char* text;
    int port;                 // 0: no usable port
    const char* address = ""; // the address that a 227 reply announces
};

TEST(PassiveReplyParsing, ExtendedPassiveReplies) {
    const ReplyCase cases[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 Entering Extended Passive Mode (|||6446|).", 6446},
        {"229 (!!!1!)", 1},
        {"229 Extended (###65535#) ready", 65535},
        {"229 Port in text 21 (|||40001|)", 40001},
        {"229 (a) then (|||5000|)", 5000}, // a parenthesis that is not the port's is passed over
        {"229 Entering Extended Passive Mode", 0},
        {"229 Entering Extended Passive Mode ()", 0},
        {"229 (||6446|)", 0},      // two delimiters
        {"229 (|||6446)", 0},      // the last delimiter missing
        {"229 (|||6446|", 0},      // the closing parenthesis missing
        {"229 (|!|6446|)", 0},     // delimiters that differ
        {"229 (|||6446!)", 0},     //
        {"229 (111611)", 0},       // a digit cannot be the delimiter
        {"229 (   6446 )", 0},     // nor a space
        {"229 (|||0|)", 0},        // port 0
        {"229 (|||65536|)", 0},    // beyond the last port
        {"229 (|||0065535|)", 0},  // too many digits
        {"229 (|||-1|)", 0},       //
        {"229 (|||port|)", 0},     //
        {"229 (|||6446|)x", 6446}, // what follows the reply's part is not judged
    };
    for (const ReplyCase& c : cases) {
        const std::optional<quint16> port = ParseExtendedPassiveReply(c.text);
        EXPECT_EQ(port.value_or(0), c.port) << c.text;
    }
}

TEST(PassiveReplyParsing, PassiveReplies) {
    const ReplyCase cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,23,46)", 23 * 256 + 46, "127.0.0.1"},
        {"227 Entering Passive Mode (192,168,1,20,195,80).", 195 * 256 + 80, "192.168.1.20"},
        {"227 =10,1,2,3,4,5", 4 * 256 + 5, "10.1.2.3"}, // no parentheses
        {"227 Entering Passive Mode (127, 0, 0, 1, 4, 5)", 4 * 256 + 5, "127.0.0.1"},
        {"227 Passive 2024,7 (0,0,0,0,0,1)", 1, "0.0.0.0"}, // numbers that are not six are passed over
        {"227 (255,255,255,255,255,255)", 65535, "255.255.255.255"},
        {"227 Entering Passive Mode", 0},
        {"227 Entering Passive Mode (127,0,0,1,4)", 0},      // five numbers
        {"227 Entering Passive Mode (127,0,0,1,4,)", 0},     // the last one missing
        {"227 Entering Passive Mode (127,0,0,1,,5)", 0},     //
        {"227 Entering Passive Mode (256,0,0,1,4,5)", 0},    // an address byte out of range
        {"227 Entering Passive Mode (127,0,0,1,256,5)", 0},  // a port byte out of range
        {"227 Entering Passive Mode (127,0,0,1,4,256)", 0},  //
        {"227 Entering Passive Mode (1000,0,0,1,4,5)", 0},   // four digits
        {"227 Entering Passive Mode (127,0,0,1,0004,5)", 0}, //
        {"227 Entering Passive Mode (127,0,0,1,0,0)", 0},    // port 0
    };
    for (const ReplyCase& c : cases) {
        const std::optional<PassiveEndpoint> endpoint = ParsePassiveReply(c.text);
        EXPECT_EQ(endpoint ? endpoint->port : 0, c.port) << c.text;
        if (endpoint) {
            EXPECT_EQ(endpoint->address.toString(), QString::fromLatin1(c.address)) << c.text;
        }
    }
}

// The client connects to the server it talks to, at the port of the reply to the command it sent.
TEST(PassiveReplyParsing, TheTargetIsTheServerItselfAtTheReplysPort) {
    const QHostAddress server(QStringLiteral("203.0.113.5"));
    struct Case {
        const char* verb;
        const char* text;
        int port; // 0: nowhere to connect
    };
    const Case cases[] = {
        {"EPSV", "229 Entering Extended Passive Mode (|||40001|)", 40001},
        {"PASV", "227 Entering Passive Mode (192,168,1,10,156,65)",
         40001}, // the announced address is not taken
        {"PASV", "227 Entering Passive Mode (198,51,100,99,156,65)", 40001},
        {"EPSV", "227 Entering Passive Mode (203,0,113,5,156,65)", 0}, // each command's own reply form
        {"PASV", "229 Entering Extended Passive Mode (|||40001|)", 0},
        {"PASV", "227 Entering Passive Mode (203,0,113,5,0,0)", 0},
    };
    for (const Case& c : cases) {
        const std::optional<PassiveDataTarget> target = PassiveDataTargetOf(server, c.verb, c.text);
        EXPECT_EQ(target ? target->port : 0, c.port) << c.verb << ": " << c.text;
        if (target) {
            EXPECT_EQ(target->address, server) << c.text;
        }
    }
}

// Lines that the server received, the size in "ALLO" replaced by "{size}".
QByteArrayList WithSizeMarked(QByteArrayList lines, qint64 size) {
    for (QByteArray& line : lines)
        line.replace("ALLO " + QByteArray::number(size), "ALLO {size}");
    return lines;
}

const QByteArrayList Prepared = {"USER 1234567@localhost", "PASS demo2026", "CWD ", "TYPE L 8",
                                 "ALLO {size}"};
const QStringList PreparedEvents = {"Connect", "Success 0", "Success 14", "Success 14"};

QString Sent(qint64 size) {
    return QStringLiteral("PacketSent %1 of %1").arg(size);
}

class PassiveScriptedTest : public ::testing::Test {
protected:
    void SetUp() override {
        order.useLocalFileIn(dir);
        PrepareOrder(client, server.port(), log, order);
        client.DataMode = FtpDataMode::Passive;
    }

    // Sends the order and disconnects; what was raised, if anything.
    QString Send() {
        const QString error = TypedErrorOf(Outcome([this] {
            client.Connect();
            client.Disconnect();
        }));
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !server.controlOpen(); }, 5000))
            << "the server saw no close";
        return error;
    }

    QByteArrayList Lines() const { return WithSizeMarked(server.lines, OrderBytes.size()); }

    QTemporaryDir dir;
    ScriptedFtpServer server;
    FtpClient client;
    NotificationLog log;
    OrderRun order;
};

TEST_F(PassiveScriptedTest, OrderGoesOverTheConnectionThatTheClientMakes) {
    EXPECT_EQ(Send(), "<nothing raised>");
    EXPECT_EQ(server.data, OrderBytes);
    EXPECT_EQ(server.passivePortsOpened, 1);
    EXPECT_EQ(server.dataConnections, 1);
    EXPECT_EQ(Lines(), Prepared + QByteArrayList({"EPSV", "APPE localhost/xLomberkAcq.txt", "QUIT"}));
    EXPECT_EQ(server.received, server.lines.join("\r\n") + "\r\n") << "every line ends in CR LF";
    // The transfer form sees what it sees in active mode.
    EXPECT_EQ(log.events, PreparedEvents + QStringList({"TransactionStart", Sent(OrderBytes.size()),
                                                        "TransactionStop", "Success 10", "Disconnect"}));
}

TEST_F(PassiveScriptedTest, AnAddressNamedInThePassiveReplyIsNotWhereTheOrderGoes) {
    // A server behind its own router announces its private address; a hostile one any address at all.
    // Either way the client connects to the server it talks to (here 127.0.0.1), never elsewhere.
    server.answers["EPSV"] = {"500 EPSV not understood\r\n"};
    server.answers["PASV"] = {"227 Entering Passive Mode (10,9,8,7,{p1},{p2})\r\n"};
    EXPECT_EQ(Send(), "<nothing raised>");
    EXPECT_EQ(server.data, OrderBytes);
    EXPECT_EQ(Lines(), Prepared + QByteArrayList({"EPSV", "PASV", "APPE localhost/xLomberkAcq.txt", "QUIT"}));
    EXPECT_EQ(log.events, PreparedEvents + QStringList({"TransactionStart", Sent(OrderBytes.size()),
                                                        "TransactionStop", "Success 10", "Disconnect"}));
}

// The edges of every reply range of the data port step, as "PORT" has them: 301 to 599 refuses (the
// failure notification of the append, then the reply as the error); "EPSV" answered 500 to 502 is a
// command the server does not know, and "PASV" follows. A reply outside the ranges that names no port
// fails the append too, with a text that says so.
TEST(PassiveReplyRanges, RefuseFallBackOrGoOnExactlyAtTheirEdges) {
    enum Result { Delivered, Refused, NoPort };
    struct Case {
        QByteArray epsv; // the reply to "EPSV"; the default one when empty
        QByteArray pasv; // the reply to "PASV"; the default one when empty
        Result outcome;
        bool pasvSent;
    };
    const QByteArray fallBack = "502 Not implemented\r\n";
    const Case cases[] = {
        {"300 Boundary\r\n", "", NoPort, false},
        {"301 Boundary\r\n", "", Refused, false},
        {"425 Boundary\r\n", "", Refused, false},
        {"499 Boundary\r\n", "", Refused, false},
        {"500 Boundary\r\n", "", Delivered, true},
        {"501 Boundary\r\n", "", Delivered, true},
        {"502 Boundary\r\n", "", Delivered, true},
        {"503 Boundary\r\n", "", Refused, false},
        {"599 Boundary\r\n", "", Refused, false},
        {"600 Boundary\r\n", "", NoPort, false},
        {"229 Entering Extended Passive Mode (|||0|)\r\n", "", NoPort, false},
        {"229 Entering Extended Passive Mode\r\n", "", NoPort, false},
        {fallBack, "300 Boundary\r\n", NoPort, true},
        {fallBack, "301 Boundary\r\n", Refused, true},
        {fallBack, "500 Boundary\r\n", Refused, true}, // no third way
        {fallBack, "502 Boundary\r\n", Refused, true},
        {fallBack, "599 Boundary\r\n", Refused, true},
        {fallBack, "600 Boundary\r\n", NoPort, true},
        {fallBack, "227 Entering Passive Mode (127,0,0,1,300,1)\r\n", NoPort, true},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const std::string what = (c.epsv + " / " + c.pasv).simplified().toStdString();
        ScriptedFtpServer server;
        FtpClient client;
        NotificationLog log;
        OrderRun order;
        order.useLocalFileIn(dir);
        PrepareOrder(client, server.port(), log, order);
        client.DataMode = FtpDataMode::Passive;
        if (!c.epsv.isEmpty())
            server.answers["EPSV"] = {c.epsv};
        if (!c.pasv.isEmpty())
            server.answers["PASV"] = {c.pasv};

        const QString error = TypedErrorOf(Outcome([&] {
            client.Connect();
            client.Disconnect();
        }));
        const QByteArray last = (c.pasvSent ? c.pasv : c.epsv).trimmed();
        const char* const verb = c.pasvSent ? "PASV" : "EPSV";
        switch (c.outcome) {
        case Delivered:
            EXPECT_EQ(error, "<nothing raised>") << what;
            EXPECT_EQ(server.data, OrderBytes) << what;
            break;
        case Refused:
            EXPECT_EQ(error, "FTPException: " + QString::fromLatin1(last)) << what;
            break;
        case NoPort:
            EXPECT_EQ(error, QStringLiteral("FTPException: The server's reply to \"%1\" names no port to "
                                            "connect to: %2")
                                 .arg(verb, QString::fromLatin1(last)))
                << what;
            break;
        }
        const QStringList expectedEvents =
            c.outcome == Delivered
                ? PreparedEvents + QStringList({"TransactionStart", Sent(OrderBytes.size()),
                                                "TransactionStop", "Success 10", "Disconnect"})
                : PreparedEvents + QStringList({"Failure 10", "Disconnect"});
        EXPECT_EQ(log.events, expectedEvents) << what << ": nothing reports \"not supported\"";
        QByteArrayList lines = Prepared + QByteArrayList{"EPSV"};
        if (c.pasvSent)
            lines.append("PASV");
        if (c.outcome == Delivered)
            lines.append("APPE localhost/xLomberkAcq.txt");
        lines.append("QUIT");
        EXPECT_EQ(WithSizeMarked(server.lines, OrderBytes.size()), lines) << what;
        if (c.outcome != Delivered) {
            EXPECT_EQ(server.data, QByteArray()) << what;
            EXPECT_EQ(server.dataConnections, 0) << what;
        }
        EXPECT_FALSE(client.Connected()) << what;
    }
}

// Ports that the client cannot use: each ends with a clear error within the data connection's bound,
// before "APPE", so that nothing of the order is sent.
struct PortFault {
    const char* name;
    // Returns the port to name in the reply; may keep what it needs alive in `keep`.
    std::function<quint16(std::shared_ptr<void>& keep)> port;
    QString error; // "{port}" stands for the port
};

void PrintTo(const PortFault& c, std::ostream* out) {
    *out << c.name;
}

class PassivePortFaultTest : public PassiveScriptedTest, public ::testing::WithParamInterface<PortFault> {};

TEST_P(PassivePortFaultTest, EndsWithAClearErrorWithinItsBound) {
    const PortFault& c = GetParam();
    std::shared_ptr<void> keep;
    const quint16 port = c.port(keep);
    server.answers["EPSV"] = {
        QStringLiteral("229 Entering Extended Passive Mode (|||%1|)\r\n").arg(port).toLatin1()};
    FtpClient::Timeouts bounds = client.timeouts();
    bounds.dataConnectionMs = 500;
    client.setTimeouts(bounds);

    QElapsedTimer took;
    took.start();
    const QString error = Send();
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(error, QString(c.error).replace("{port}", QString::number(port)));
    EXPECT_EQ(Lines(), Prepared + QByteArrayList({"EPSV", "QUIT"}));
    EXPECT_EQ(log.events, PreparedEvents + QStringList{"Disconnect"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassivePortFaultTest,
    ::testing::Values(PortFault{"nobody_listens", [](std::shared_ptr<void>&) { return ClosedPort(); },
                                "ESockError: The server's data port 127.0.0.1:{port} refused the connection"},
                      PortFault{
                          "never_accepted",
                          [](std::shared_ptr<void>& keep) {
                              auto unanswered = std::make_shared<UnansweredPort>();
                              EXPECT_TRUE(unanswered->full());
                              keep = unanswered;
                              return unanswered->port();
                          },
                          "ESockError: Timed out connecting to the server's data port 127.0.0.1:{port}"}),
    [](const ::testing::TestParamInfo<PortFault>& info) { return std::string(info.param.name); });

TEST_F(PassiveScriptedTest, AServerThatGivesUpWhileTheClientConnectsEndsTheWaitAtOnce) {
    // The port never answers, and the server says so on the control connection before the bound.
    const UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.full());
    server.answers["EPSV"] = {
        QStringLiteral("229 Entering Extended Passive Mode (|||%1|)\r\n425 Cannot open data connection\r\n")
            .arg(unanswered.port())
            .toLatin1()};
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(Send(), "FTPException: 425 Cannot open data connection");
    EXPECT_LT(took.elapsed(), 5000) << "the wait ran to its bound";
    EXPECT_EQ(log.events, PreparedEvents + QStringList({"Failure 10", "Disconnect"}));
}

// pyftpdlib, in clear text and with TLS that demands the resumed session on the data connection; the
// control connection through a relay that keeps what passes.
class PassiveRealServerTest : public ::testing::Test {
protected:
    void SetUp() override { order.useLocalFileIn(dir); }

    void Start(bool tls) {
        const TestPki& pki = TestPki::instance();
        QStringList arguments;
        if (tls) {
            ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
            arguments = PyFtpTlsArguments(pki.localhost.certificateFile, pki.localhost.keyFile);
        }
        server = std::make_unique<PyFtpServer>(PYFTPD_SCRIPT, "1234567@localhost", "demo2026", arguments);
        ASSERT_TRUE(server->failure().isEmpty()) << server->failure().toStdString();
        relay.setTarget(QHostAddress::LocalHost, server->port());
        PrepareOrder(client, relay.port(), log, order);
        client.DataMode = FtpDataMode::Passive;
        if (tls) {
            client.Tls = FtpTlsMode::Required;
            client.TlsCaCertificates = pki.authority;
        }
        client.OnCommandSent = [this](const QString& line) {
            commands.append(line);
        };
        client.OnTlsEstablished = [this](const QString& connection, const QString&) {
            protectedConnections.append(connection);
        };
    }

    QString RemoteFile() const { return server->pathOf("localhost/xLomberkAcq.txt"); }

    QTemporaryDir dir;
    RecordingRelay relay;
    std::unique_ptr<PyFtpServer> server;
    FtpClient client;
    NotificationLog log;
    OrderRun order;
    QStringList commands, protectedConnections;
};

const QStringList PassiveOrderCommands = {"CWD ",
                                          "TYPE L 8",
                                          "ALLO " + QString::number(OrderBytes.size()),
                                          "EPSV",
                                          "APPE localhost/xLomberkAcq.txt",
                                          "QUIT"};
const QStringList DeliveredEvents = {"Connect",         "Success 0",        "Success 14",
                                     "Success 14",      "TransactionStart", Sent(OrderBytes.size()),
                                     "TransactionStop", "Success 10",       "Disconnect"};

TEST_F(PassiveRealServerTest, OrderArrivesByteForByteInClearText) {
    Start(false);
    client.Connect();
    client.Disconnect();
    EXPECT_EQ(ReadFile(RemoteFile()), OrderBytes);
    EXPECT_EQ(commands, QStringList({"USER 1234567@localhost", "PASS demo2026"}) + PassiveOrderCommands);
    EXPECT_EQ(log.events, DeliveredEvents);
    EXPECT_TRUE(relay.fromTarget.contains("\r\n229 ")) << "pyftpdlib knows EPSV";
}

TEST_F(PassiveRealServerTest, OrderArrivesOverTlsOnlyWhenTheDataConnectionResumesTheSession) {
    Start(true);
    client.Connect();
    client.Disconnect();
    EXPECT_EQ(ReadFile(RemoteFile()), OrderBytes);
    EXPECT_EQ(commands,
              QStringList({"AUTH TLS", "USER 1234567@localhost", "PASS demo2026", "PBSZ 0", "PROT P"}) +
                  PassiveOrderCommands);
    EXPECT_EQ(protectedConnections, QStringList({"control connection", "data connection"}));
    EXPECT_EQ(log.events, DeliveredEvents);
    EXPECT_TRUE(relay.towardTarget.startsWith("AUTH TLS\r\n"));
    EXPECT_FALSE(relay.towardTarget.contains("EPSV")) << "the commands after AUTH TLS are encrypted";

    // The same client without the resumed session is turned away: the order above resumed it.
    FtpClient fresh;
    NotificationLog freshLog;
    PrepareOrder(fresh, server->port(), freshLog, order);
    fresh.DataMode = FtpDataMode::Passive;
    fresh.Tls = FtpTlsMode::Required;
    fresh.TlsCaCertificates = TestPki::instance().authority;
    fresh.setTlsSessionReuseForTesting(false);
    const QString error = TypedErrorOf(Outcome([&] { fresh.Connect(); }));
    EXPECT_TRUE(error.contains("522 SSL connection failed: session reuse required")) << error.toStdString();
    EXPECT_FALSE(fresh.Connected());
    EXPECT_EQ(ReadFile(RemoteFile()), OrderBytes) << "nothing more arrived";
}

} // namespace
