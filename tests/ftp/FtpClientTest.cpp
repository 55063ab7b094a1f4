// The client against a scripted server: the exact lines on the wire, the notifications in order, and
// every refusal, failure and time bound.
#include "ClosedPort.h"
#include "FtpTestDriver.h"
#include "ScriptedFtpServer.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

namespace {

// How the system words a file that is not there ("No such file or directory" on Linux).
QString MissingFileReason() {
    // Opening a name that does not exist in the working directory fails, and errorString then
    // holds the system's wording, which fills "{missing}" in the expected text of the
    // local_file_missing row.
    QFile missing(QStringLiteral("no-such-file-here.txt"));
    missing.open(QIODevice::ReadOnly);
    return missing.errorString();
}

// The kind of error an operation raised; checks compare these through RaisedName so that a
// mismatch prints readable names on both sides.
enum class Raised { Nothing, SockError, FtpError, InOutError, NotConnected, BadArgument };

// NotConnected shows as "plain error" because it stands for an exact std::runtime_error; the
// trailing "?" is reached only by a value outside the enumeration.
const char* RaisedName(Raised raised) {
    switch (raised) {
    case Raised::Nothing:
        return "nothing";
    case Raised::SockError:
        return "ESockError";
    case Raised::FtpError:
        return "FTPException";
    case Raised::InOutError:
        return "EInOutError";
    case Raised::NotConnected:
        return "plain error";
    case Raised::BadArgument:
        return "invalid argument";
    }
    return "?";
}

// Rethrows the captured exception to look at its dynamic type and copies what() into *text; a null
// pointer means nothing was raised and leaves *text untouched. The casts are tried in a fixed
// order, so a type matching two of them is classed by the first. A std::exception of no listed
// type ends as Nothing with "unexpected error", which the text comparisons then catch; an
// exception not derived from std::exception is not caught here at all.
Raised Classify(const std::exception_ptr& error, QString* text) {
    if (!error)
        return Raised::Nothing;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *text = QString::fromUtf8(e.what());
        if (dynamic_cast<const ESockError*>(&e))
            return Raised::SockError;
        if (dynamic_cast<const FTPException*>(&e))
            return Raised::FtpError;
        if (dynamic_cast<const EInOutError*>(&e))
            return Raised::InOutError;
        if (dynamic_cast<const std::invalid_argument*>(&e))
            return Raised::BadArgument;
        // An exact type match, not a cast: a subclass of std::runtime_error such as
        // std::range_error does not count as the plain error.
        if (typeid(e) == typeid(std::runtime_error))
            return Raised::NotConnected;
    }
    *text = QStringLiteral("unexpected error");
    return Raised::Nothing;
}

// Members are built in declaration order, the folder first and then the server whose port SetUp
// gives the client; they are destroyed in reverse, so the client goes before the server it talks
// to.
class ScriptedClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order run takes its local file from the temporary folder, then PrepareOrder ties the
        // client to the server's port, the log and the order.
        order.useLocalFileIn(dir);
        PrepareOrder(client, server.port(), log, order);
    }

    // The lines received, with the PORT line's numbers checked against what the server parsed and
    // replaced by "PORT".
    QByteArrayList ReceivedLines() const {
        // Works on a copy, so server.lines keeps the raw PORT line for other checks.
        QByteArrayList lines = server.lines;
        for (QByteArray& line : lines) {
            // PORT carries the address and then the port as two bytes, high byte first: port 50000
            // gives 195 (50000 >> 8) and 80 (50000 & 0xFF), since 195 * 256 + 80 = 50000. After
            // the check the line becomes plain "PORT", so expected lists need not know the port.
            if (line.startsWith("PORT ")) {
                EXPECT_EQ(line, QStringLiteral("PORT 127,0,0,1,%1,%2")
                                    .arg(server.portNumber >> 8)
                                    .arg(server.portNumber & 0xFF)
                                    .toLatin1());
                line = "PORT";
            }
        }
        return lines;
    }

    // The close reaches the server's socket through the event loop, so this keeps processing
    // events until the server sees it or five seconds pass, and returns false on timeout.
    bool ServerSawTheClose() const {
        return QTest::qWaitFor([this] { return !server.controlOpen(); }, 5000);
    }

    QTemporaryDir dir;
    ScriptedFtpServer server;
    FtpClient client;
    NotificationLog log;
    OrderRun order;
};

TEST_F(ScriptedClientTest, GoodOrderLineByLineWithMultiLineReplies) {
    // Multi-line replies: "220-" lines continue until the line that starts with "220 ", and the
    // TYPE reply has a line with no code in between, which the client must read past.
    server.greeting = "220-Welcome\r\n220-Orders only\r\n220 Ready\r\n";
    server.answers["TYPE"] = {"200-Type set\r\n free text in between\r\n200 L 8\r\n"};
    server.finalReply = "226-Transfer complete\r\n226 Closing data connection\r\n";
    // The second field makes the server close the control connection after this reply.
    server.answers["QUIT"] = {"221-Goodbye\r\n221 Thank you\r\n", true};

    client.Connect();
    EXPECT_TRUE(client.Connected());
    // server.data is what arrived on the data connection; it must be the whole order while the
    // control connection is still open.
    EXPECT_EQ(server.data, OrderBytes);
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(ServerSawTheClose());

    const QByteArray size = QByteArray::number(OrderBytes.size());
    EXPECT_EQ(ReceivedLines(),
              (QByteArrayList{"USER 1234567@localhost", "PASS demo2026", "CWD ", "TYPE L 8", "ALLO " + size,
                              "PORT", "APPE localhost/xLomberkAcq.txt", "QUIT"}));
    EXPECT_EQ(server.received, server.lines.join("\r\n") + "\r\n") << "every line ends in CR LF";
    // The address in the PORT line is the loopback address.
    EXPECT_EQ(server.portAddress, QHostAddress(QHostAddress::LocalHost));
    const QString piece = QStringLiteral("PacketSent %1 of %1").arg(OrderBytes.size());
    // Kinds in the events: 0 for the directory change, 14 for TYPE and ALLO, 10 for the append and
    // for the final reply after the data.
    EXPECT_EQ(log.events, (QStringList{"Connect", "Success 0", "Success 14", "Success 14", "TransactionStart",
                                       piece, "TransactionStop", "Success 10", "Disconnect"}));
}

// One row of the failure table or one of its edge cases.
struct FailureCase {
    // The generated test takes its name from this field, so every row needs a distinct name made
    // of letters, digits and underscores.
    const char* name;
    // Changes the script or the client; may return a check to run after the order.
    std::function<std::function<void()>(ScriptedFtpServer&, FtpClient&, OrderRun&)> setup;
    QByteArrayList lines; // "ALLO {size}" stands for the file's size, "PORT" for the PORT line
    QStringList events;   // "{piece}" stands for the one progress report of the whole file
    Raised raised;
    QString text; // "{file}" stands for the local file's path, "{port}" for the server's port
    // True when the server must have received the whole order on the data connection, false when
    // it must have received nothing.
    bool dataSent;
};

// gtest prints a parameter with this when a case fails, so reports name the row instead of dumping
// its fields.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

// Expected line prefixes shared by rows: logged in with the directory changed, then everything up
// to the append; the placeholders are filled for each run.
const QByteArrayList LoggedIn = {"USER 1234567@localhost", "PASS demo2026", "CWD "};
const QByteArrayList UpToAppend =
    LoggedIn + QByteArrayList{"TYPE L 8", "ALLO {size}", "PORT", "APPE localhost/xLomberkAcq.txt"};
// Events through ALLO: the connect notification, the directory change (kind 0), then TYPE and ALLO
// (kind 14).
const QStringList Prepared = {"Connect", "Success 0", "Success 14", "Success 14"};
// Adds the transfer: its start, one progress report for the whole file, and its stop.
const QStringList Transferred = Prepared + QStringList{"TransactionStart", "{piece}", "TransactionStop"};

// An empty function: the test body runs a check only when one is set.
std::function<void()> NoCheck() {
    return {};
}

// Gives a reply to one verb.
auto Reply(const QByteArray& verb, const QByteArray& reply, bool closeAfter = false) {
    // Captures by value because the returned function outlives this call; it sets one scripted
    // answer and asks for no later check.
    return [=](ScriptedFtpServer& server, FtpClient&, OrderRun&) {
        server.answers[verb] = {reply, closeAfter};
        return NoCheck();
    };
}

std::function<void()> ForeignConnectionFirst(ScriptedFtpServer& server, FtpClient&, OrderRun&) {
    // Someone else reaches the data port first (from 127.0.0.2), and the port is tried on another
    // local address; the server connects only once the client has turned the stranger away.
    auto foreign = std::make_shared<QTcpSocket>();
    auto probe = std::make_shared<QTcpSocket>();
    // Shared pointers keep both sockets and the flag alive after this function returns, for the
    // onPort handler and for the returned check.
    auto probeRefused = std::make_shared<bool>(false);
    server.onPort = [&server, foreign, probe, probeRefused](const QHostAddress& address, quint16 port) {
        // Records whether the probe ended in a refusal; any other error leaves the flag false.
        QObject::connect(probe.get(), &QTcpSocket::errorOccurred,
                         [probeRefused](QAbstractSocket::SocketError e) {
                             *probeRefused = e == QAbstractSocket::ConnectionRefusedError;
                         });
        probe->connectToHost(QHostAddress("127.0.0.2"), port);
        // With the server as context this connection ends when the server object is destroyed; the
        // captured address and port are the ones parsed from PORT.
        QObject::connect(foreign.get(), &QTcpSocket::disconnected, &server,
                         [&server, address, port] { server.connectData(address, port); });
        foreign->bind(QHostAddress("127.0.0.2"));
        foreign->connectToHost(address, port);
    };
    // Runs after the order: the stranger must have been disconnected without receiving any order
    // bytes, and the probe must have been refused.
    return [foreign, probeRefused] {
        EXPECT_EQ(foreign->state(), QAbstractSocket::UnconnectedState) << "the stranger was let in";
        EXPECT_TRUE(foreign->readAll().isEmpty());
        EXPECT_TRUE(*probeRefused) << "the data port listens on other addresses too";
    };
}

// Points the client at a port whose queue is already full, so the connection attempt gets no
// answer, and lowers the second timeout to 300 so that the connect gives up quickly.
std::function<void()> ConnectionNeverAccepted(ScriptedFtpServer&, FtpClient& client, OrderRun&) {
    auto unanswered = std::make_shared<UnansweredPort>();
    // Without the occupant's connection the queue may not be full and the port could accept, so
    // this row would not reach the timeout.
    EXPECT_TRUE(unanswered->full());
    client.Port = unanswered->port();
    client.setTimeouts({10000, 300, 10000, 10000, 10000});
    // The check does nothing but hold the shared pointer, keeping the listener and its occupant
    // alive until Connect has timed out.
    return [unanswered] {
    };
}

// The scripted fixture, run once for each row below.
class FailureTableTest : public ScriptedClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTableTest, NotificationsErrorAndClosedConnection) {
    const FailureCase& c = GetParam();
    // setup runs after the fixture's SetUp, so its changes override the default script, client
    // settings and order file.
    const std::function<void()> check = c.setup(server, client, order);

    QString text;
    // Outcome's result goes to Classify as an exception pointer, null when Connect raised nothing.
    const Raised raised = Classify(Outcome([this] { client.Connect(); }), &text);
    // A successful Connect leaves the control connection open; Disconnect sends the QUIT that the
    // expected lines end with.
    if (raised == Raised::Nothing && client.Connected())
        client.Disconnect();
    EXPECT_EQ(RaisedName(raised), RaisedName(c.raised)) << text.toStdString();
    QString expectedText = c.text;
    // Placeholders are filled at check time: {port} from client.Port as setup left it, such as the
    // unanswered port, and {missing} from the system's wording.
    expectedText.replace("{file}", order.localFile)
        .replace("{port}", QString::number(client.Port))
        .replace("{missing}", MissingFileReason());
    EXPECT_EQ(text, expectedText);
    EXPECT_FALSE(client.Connected());
    // Rows that never reach the server, such as an unresolvable host or a refused port, opened no
    // control connection, so there is no close to wait for.
    if (server.controlConnections > 0) {
        EXPECT_TRUE(ServerSawTheClose());
    }

    // The size is read after the order because setup may have changed the file: the empty_file row
    // expects "ALLO 0".
    const QByteArray size = QByteArray::number(QFile(order.localFile).size());
    QByteArrayList lines = c.lines;
    for (QByteArray& line : lines)
        line.replace("{size}", size);
    EXPECT_EQ(ReceivedLines(), lines);
    // Each {piece} becomes the one progress report for the whole file, for example "PacketSent 40
    // of 40" for a file of 40 bytes.
    QStringList events = c.events;
    events.replaceInStrings("{piece}", QStringLiteral("PacketSent %1 of %1").arg(size));
    EXPECT_EQ(log.events, events);
    EXPECT_EQ(server.data, c.dataSent ? OrderBytes : QByteArray());
    if (check)
        check();
}

// The last argument names each generated test after its row, for example
// Cases/FailureTableTest.NotificationsErrorAndClosedConnection/empty_file.
INSTANTIATE_TEST_SUITE_P(Cases, FailureTableTest,
                         ::testing::
                             Values(FailureCase{"unresolvable_host",
                                                [](ScriptedFtpServer&, FtpClient& client, OrderRun&) {
                                                    // A ".invalid" name is refused with no connection
                                                    // made and no notification at all.
                                                    client.Host = "no-such-host.invalid";
                                                    return NoCheck();
                                                },
                                                {},
                                                {},
                                                Raised::SockError,
                                                "Null Remote Address",
                                                false},
                                    FailureCase{"connection_refused",
                                                [](ScriptedFtpServer&, FtpClient& client, OrderRun&) {
                                                    // A port nothing listens on: ESockError follows the
                                                    // ConnectionFailed notification, with no Disconnect
                                                    // notification after it.
                                                    client.Port = ClosedPort();
                                                    return NoCheck();
                                                },
                                                {},
                                                {"ConnectionFailed"},
                                                Raised::SockError,
                                                "Connection Failed",
                                                false},
                                    FailureCase{"connection_never_accepted",
                                                ConnectionNeverAccepted,
                                                {},
                                                {"ConnectionFailed"},
                                                Raised::SockError,
                                                "Timed out connecting to localhost:{port}",
                                                false},
                                    FailureCase{"greeting_refuses",
                                                [](ScriptedFtpServer& server, FtpClient&, OrderRun&) {
                                                    // A refusing greeting still gets a QUIT before the
                                                    // error is raised with the reply's text.
                                                    server.greeting = "421 Too many users, try later\r\n";
                                                    return NoCheck();
                                                },
                                                {"QUIT"},
                                                {"ConnectionFailed", "Disconnect"},
                                                Raised::FtpError,
                                                "421 Too many users, try later",
                                                false},
                                    FailureCase{"user_refused",
                                                Reply("USER", "530 Not logged in\r\n"),
                                                {"USER 1234567@localhost", "QUIT"},
                                                {"ConnectionFailed", "Disconnect"},
                                                Raised::FtpError,
                                                "530 Not logged in",
                                                false},
                                    FailureCase{"password_refused",
                                                Reply("PASS", "530 Login incorrect\r\n"),
                                                {"USER 1234567@localhost", "PASS demo2026", "QUIT"},
                                                {"ConnectionFailed", "Disconnect"},
                                                Raised::FtpError,
                                                "530 Login incorrect",
                                                false},
                                    FailureCase{"user_reply_230_skips_password",
                                                Reply("USER", "230 Logged in\r\n"),
                                                {"USER 1234567@localhost", "CWD ", "TYPE L 8", "ALLO {size}",
                                                 "PORT", "APPE localhost/xLomberkAcq.txt", "QUIT"},
                                                Transferred + QStringList{"Success 10", "Disconnect"},
                                                Raised::Nothing,
                                                "",
                                                true},
                                    FailureCase{"empty_password_asks_for_authentication",
                                                [](ScriptedFtpServer&, FtpClient& client, OrderRun&) {
                                                    // With an empty password the client notifies
                                                    // AuthenticationNeeded first, still sends "PASS "
                                                    // with an empty argument, and the order completes.
                                                    client.Password.clear();
                                                    return NoCheck();
                                                },
                                                {"USER 1234567@localhost", "PASS ", "CWD ", "TYPE L 8",
                                                 "ALLO {size}", "PORT", "APPE localhost/xLomberkAcq.txt",
                                                 "QUIT"},
                                                QStringList{"AuthenticationNeeded"} + Transferred +
                                                    QStringList{"Success 10", "Disconnect"},
                                                Raised::Nothing,
                                                "",
                                                true},
                                    FailureCase{"password_in_code_page_1252",
                                                [](ScriptedFtpServer&, FtpClient& client, OrderRun&) {
                                                    // Code page 1252 maps the euro sign to 0x80 and y
                                                    // with diaeresis to 0xFF, the bytes expected in the
                                                    // PASS line.
                                                    client.Password = QString::fromUtf8("d\u20acmo\u00ff");
                                                    return NoCheck();
                                                },
                                                {"USER 1234567@localhost", "PASS d\x80mo\xff", "CWD ",
                                                 "TYPE L 8", "ALLO {size}", "PORT",
                                                 "APPE localhost/xLomberkAcq.txt", "QUIT"},
                                                Transferred + QStringList{"Success 10", "Disconnect"},
                                                Raised::Nothing,
                                                "",
                                                true},
                                    FailureCase{"password_outside_code_page_1252",
                                                [](ScriptedFtpServer&, FtpClient& client, OrderRun&) {
                                                    // U+4E2D has no byte in code page 1252, so PASS is
                                                    // never sent: QUIT follows USER, and
                                                    // std::invalid_argument is raised without a
                                                    // ConnectionFailed notification.
                                                    client.Password = QString::fromUtf8("demo\u4e2d");
                                                    return NoCheck();
                                                },
                                                {"USER 1234567@localhost", "QUIT"},
                                                {"Disconnect"},
                                                Raised::BadArgument,
                                                "An FTP command holds a character outside code page 1252",
                                                false},
                                    FailureCase{"change_dir_refused",
                                                Reply("CWD", "550 No such directory\r\n"),
                                                LoggedIn + QByteArrayList{"QUIT"},
                                                {"Connect", "Failure 0", "Disconnect"},
                                                Raised::FtpError,
                                                "550 No such directory",
                                                false},
                                    FailureCase{"change_dir_not_supported",
                                                Reply("CWD", "502 CWD not implemented\r\n"),
                                                LoggedIn + QByteArrayList{"QUIT"},
                                                {"Connect", "Unsupported 0", "Failure 0", "Disconnect"},
                                                Raised::FtpError,
                                                "502 CWD not implemented",
                                                false},
                                    FailureCase{"type_not_supported",
                                                Reply("TYPE", "500 Unknown type\r\n"),
                                                LoggedIn + QByteArrayList{"TYPE L 8", "QUIT"},
                                                {"Connect", "Success 0", "Unsupported 14", "Failure 14",
                                                 "Disconnect"},
                                                Raised::FtpError,
                                                "500 Unknown type",
                                                false},
                                    FailureCase{"allocate_not_supported",
                                                Reply("ALLO", "502 ALLO not implemented\r\n"),
                                                LoggedIn + QByteArrayList{"TYPE L 8", "ALLO {size}", "QUIT"},
                                                {"Connect", "Success 0", "Success 14", "Unsupported 14",
                                                 "Failure 14", "Disconnect"},
                                                Raised::FtpError,
                                                "502 ALLO not implemented",
                                                false},
                                    FailureCase{
                                        "allocate_refused",
                                        Reply("ALLO", "452 Insufficient storage\r\n"),
                                        LoggedIn + QByteArrayList{"TYPE L 8", "ALLO {size}", "QUIT"},
                                        {"Connect", "Success 0", "Success 14", "Failure 14", "Disconnect"},
                                        Raised::FtpError,
                                        "452 Insufficient storage",
                                        false},
                                    FailureCase{"port_refused",
                                                [](ScriptedFtpServer& server, FtpClient&, OrderRun&) {
                                                    // The empty onPort keeps the server from opening a
                                                    // data connection after it has refused PORT.
                                                    server.answers["PORT"] = {"501 Illegal PORT command\r\n"};
                                                    server.onPort = [](const QHostAddress&, quint16) {
                                                    };
                                                    return NoCheck();
                                                },
                                                LoggedIn + QByteArrayList{"TYPE L 8", "ALLO {size}", "PORT",
                                                                          "QUIT"},
                                                Prepared + QStringList{"Failure 10", "Disconnect"},
                                                Raised::FtpError, "501 Illegal PORT command", false},
                                    FailureCase{
                                        "append_not_supported", Reply("APPE", "502 APPE not implemented\r\n"),
                                        UpToAppend + QByteArrayList{"QUIT"},
                                        Prepared + QStringList{"Unsupported 10", "Failure 10", "Disconnect"},
                                        Raised::FtpError, "502 APPE not implemented", false},
                                    FailureCase{"append_refused", Reply("APPE", "550 Permission denied\r\n"),
                                                UpToAppend + QByteArrayList{"QUIT"},
                                                Prepared + QStringList{"Failure 10", "Disconnect"},
                                                Raised::FtpError, "550 Permission denied", false},
                                    FailureCase{"empty_file",
                                                [](ScriptedFtpServer&, FtpClient&, OrderRun& order) {
                                                    // Zero bytes: ALLO 0, a transaction with no progress
                                                    // report, and nothing on the data connection.
                                                    WriteFile(order.localFile, {});
                                                    return NoCheck();
                                                },
                                                UpToAppend + QByteArrayList{"QUIT"},
                                                Prepared + QStringList{"TransactionStart", "TransactionStop",
                                                                       "Success 10", "Disconnect"},
                                                Raised::Nothing, "", false},
                                    FailureCase{"local_file_missing",
                                                [](ScriptedFtpServer&, FtpClient&, OrderRun& order) {
                                                    // Removed after SetUp: the client fails to open it
                                                    // after TYPE and before ALLO, and raises EInOutError
                                                    // naming the path.
                                                    QFile::remove(order.localFile);
                                                    return NoCheck();
                                                },
                                                LoggedIn + QByteArrayList{"TYPE L 8", "QUIT"},
                                                {"Connect", "Success 0", "Success 14", "Disconnect"},
                                                Raised::InOutError,
                                                "Cannot open the local file \"{file}\": {missing}",
                                                false},
                                    FailureCase{
                                        "command_after_server_closed_connection",
                                        [](ScriptedFtpServer& server, FtpClient&, OrderRun& order) {
                                            // The server closes after acknowledging CWD, and
                                            // afterChangeDir waits until the client has noticed;
                                            // the next command then finds no connection, so
                                            // Disconnect is notified when the close is seen,
                                            // ConnectionRequired follows, and a plain "Not
                                            // Connected" error is raised.
                                            server.answers["CWD"] = {"250 Directory changed\r\n", true};
                                            order.afterChangeDir = [](FtpClient& client) {
                                                // Up to five seconds for the close to arrive through
                                                // the event loop; without the wait the next command
                                                // could go out before the close is seen.
                                                EXPECT_TRUE(QTest::qWaitFor(
                                                    [&client] { return !client.Connected(); }, 5000));
                                            };
                                            return NoCheck();
                                        },
                                        LoggedIn,
                                        {"Connect", "Success 0", "Disconnect", "ConnectionRequired"},
                                        Raised::NotConnected,
                                        "Not Connected",
                                        false},
                                    FailureCase{"reply_cut_short",
                                                Reply("USER", "331-Password\r\n331-required", true),
                                                {"USER 1234567@localhost"},
                                                {"Disconnect"},
                                                Raised::SockError,
                                                "The server closed the connection in the middle of its reply",
                                                false},
                                    FailureCase{"closed_instead_of_replying",
                                                Reply("PASS", "", true),
                                                {"USER 1234567@localhost", "PASS demo2026"},
                                                {"Disconnect"},
                                                Raised::SockError,
                                                "The server closed the connection instead of replying",
                                                false},
                                    FailureCase{"silent_server",
                                                [](ScriptedFtpServer& server, FtpClient& client, OrderRun&) {
                                                    // No greeting at all, and the third timeout cut to
                                                    // 300, so the first wait for a reply gives up
                                                    // quickly.
                                                    server.greeting.clear();
                                                    client.setTimeouts({10000, 10000, 300, 10000, 10000});
                                                    return NoCheck();
                                                },
                                                {},
                                                {"Disconnect"},
                                                Raised::SockError,
                                                "Timed out waiting for the server's reply",
                                                false},
                                    FailureCase{"data_connection_never_made",
                                                [](ScriptedFtpServer& server, FtpClient& client, OrderRun&) {
                                                    // The server never connects back after PORT, and the
                                                    // fourth timeout, cut to 300, bounds the wait for
                                                    // the data connection.
                                                    server.onPort = [](const QHostAddress&, quint16) {
                                                    };
                                                    client.setTimeouts({10000, 10000, 10000, 300, 10000});
                                                    return NoCheck();
                                                },
                                                UpToAppend + QByteArrayList{"QUIT"},
                                                Prepared + QStringList{"Disconnect"}, Raised::SockError,
                                                "Timed out waiting for the server's data connection", false},
                                    FailureCase{"server_gives_up_before_connecting",
                                                [](ScriptedFtpServer& server, FtpClient&, OrderRun&) {
                                                    server.onPort = [](const QHostAddress&, quint16) {
                                                    };
                                                    // A preliminary 150 and then 425 with no data
                                                    // connection: the client must take 425 as the
                                                    // append's final reply instead of waiting on for the
                                                    // connection.
                                                    server.answers["APPE"] = {
                                                        "150 Opening\r\n425 Can't open data connection\r\n"};
                                                    return NoCheck();
                                                },
                                                UpToAppend + QByteArrayList{"QUIT"},
                                                Prepared + QStringList{"Failure 10", "Disconnect"},
                                                Raised::FtpError, "425 Can't open data connection", false},
                                    FailureCase{"foreign_data_connection_turned_away", ForeignConnectionFirst,
                                                UpToAppend + QByteArrayList{"QUIT"},
                                                Transferred + QStringList{"Success 10", "Disconnect"},
                                                Raised::Nothing, "", true},
                                    FailureCase{"oversized_reply_line",
                                                [](ScriptedFtpServer& server, FtpClient&, OrderRun&) {
                                                    // One greeting line of more than 70000 bytes, past
                                                    // the 65536-byte limit in the expected error.
                                                    server.greeting =
                                                        "220 " + QByteArray(70000, 'x') + "\r\n";
                                                    return NoCheck();
                                                },
                                                {},
                                                {"Disconnect"},
                                                Raised::SockError,
                                                "The server sent a reply line longer than 65536 bytes",
                                                false},
                                    FailureCase{"final_reply_refuses",
                                                [](ScriptedFtpServer& server, FtpClient&, OrderRun&) {
                                                    // A two-line refusal after the data: the raised text
                                                    // is the first line only, "451-Write failed", and
                                                    // the data did arrive.
                                                    server.finalReply =
                                                        "451-Write failed\r\n451 Disk full\r\n";
                                                    return NoCheck();
                                                },
                                                UpToAppend + QByteArrayList{"QUIT"},
                                                Transferred + QStringList{"Failure 10", "Disconnect"},
                                                Raised::FtpError, "451-Write failed", true},
                                    FailureCase{"line_break_in_remote_path",
                                                [](ScriptedFtpServer&, FtpClient&, OrderRun& order) {
                                                    // A CR LF inside the path would end APPE early and
                                                    // send a second command; the client raises
                                                    // invalid_argument after PORT, and APPE never goes
                                                    // out.
                                                    order.remotePath = "localhost/x.txt\r\nDELE other.txt";
                                                    return NoCheck();
                                                },
                                                LoggedIn +
                                                    QByteArrayList{"TYPE L 8", "ALLO {size}", "PORT", "QUIT"},
                                                Prepared + QStringList{"Disconnect"}, Raised::BadArgument,
                                                "An FTP command must not contain a line break", false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// OnConnect is cleared so Connect only logs in; the first Disconnect, with no connection ever
// made, sends nothing and reaches no server.
TEST_F(ScriptedClientTest, DisconnectSendsQuitOnlyWhenConnectedAndJudgesItsReply) {
    client.OnConnect = nullptr;
    client.Disconnect(); // never connected: nothing to send
    EXPECT_EQ(server.controlConnections, 0);

    // QUIT refused with 500: Disconnect raises, but only after the connection is closed, and the
    // second Disconnect below then sends and notifies nothing.
    server.answers["QUIT"] = {"500 QUIT not understood\r\n"};
    client.Connect();
    EXPECT_THROW(
        {
            try {
                client.Disconnect();
            } catch (const FTPException& e) {
                EXPECT_STREQ(e.what(), "500 QUIT not understood");
                EXPECT_FALSE(client.Connected()) << "closed before the error";
                throw;
            }
        },
        FTPException);
    EXPECT_TRUE(ServerSawTheClose());
    client.Disconnect();
    EXPECT_EQ(server.lines, (QByteArrayList{"USER 1234567@localhost", "PASS demo2026", "QUIT"}));
    EXPECT_EQ(log.events, (QStringList{"Disconnect"}));
}

// The edges of every range of reply codes that refuses: the first and the last code of the range and
// the codes just outside it, and for the commands that report it, the edges of "not supported".
TEST(ReplyCodeRanges, RefuseExactlyWithinTheirBounds) {
    // One command's refusal range: codes from first to last raise FTPException, codes outside it
    // pass.
    struct Range {
        QByteArray verb; // "greeting" and "final" (the reply after the data) are replies to no command
        int first;
        int last;
        int unsupportedKind; // -1: the command never reports "not supported"
    };
    // Where the ranges differ: 400 passes for USER and PASS, and 3xx codes from 301 on already
    // refuse for PORT, APPE and QUIT.
    const Range ranges[] = {
        {"greeting", 400, 599, -1},      {"USER", 401, 599, -1},           {"PASS", 401, 599, -1},
        {"CWD", 400, 599, cmdChangeDir}, {"TYPE", 400, 599, cmdDoCommand}, {"ALLO", 400, 599, cmdDoCommand},
        {"PORT", 301, 599, -1},          {"APPE", 301, 599, cmdAppend},    {"final", 400, 599, -1},
        {"QUIT", 301, 599, -1},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString localFile = dir.filePath("xLomberkAcq.txt");
    WriteFile(localFile, OrderBytes);
    for (const Range& range : ranges) {
        // The four edges; for CWD, 399 and 600 pass while 400 and 599 refuse.
        std::vector<int> codes = {range.first - 1, range.first, range.last, range.last + 1};
        if (range.unsupportedKind >= 0)
            codes.insert(codes.end(), {499, 500, 502, 503});
        for (const int code : codes) {
            const std::string what = range.verb.toStdString() + " " + std::to_string(code);
            // A fresh server, client and order for every code, so no state carries from one
            // boundary to the next.
            ScriptedFtpServer server;
            FtpClient client;
            NotificationLog log;
            OrderRun order;
            PrepareClient(client, server.port());
            log.attach(client);
            order.localFile = localFile;
            order.install(client, log);
            const QByteArray text = QByteArray::number(code) + " Boundary";
            // The greeting and the reply after the data answer no command, so they have script
            // fields of their own; a reply to QUIT closes the connection after it.
            if (range.verb == "greeting")
                server.greeting = text + "\r\n";
            else if (range.verb == "final")
                server.finalReply = text + "\r\n";
            else
                server.answers[range.verb] = {text + "\r\n", range.verb == "QUIT"};

            QString raisedText;
            const Raised raised = Classify(Outcome([&] {
                                               client.Connect();
                                               client.Disconnect();
                                           }),
                                           &raisedText);
            // Refused codes must raise FTPException with exactly the reply line as its text; all
            // others must let the order and the QUIT pass.
            const bool refused = code >= range.first && code <= range.last;
            EXPECT_EQ(std::string(RaisedName(raised)),
                      RaisedName(refused ? Raised::FtpError : Raised::Nothing))
                << what << ": " << raisedText.toStdString();
            if (refused) {
                EXPECT_EQ(raisedText, QString::fromLatin1(text)) << what;
            }
            const bool unsupported = range.unsupportedKind >= 0 && code >= 500 && code <= 502;
            EXPECT_EQ(log.events.contains(QStringLiteral("Unsupported %1").arg(range.unsupportedKind)),
                      unsupported)
                << what << ": " << log.events.join(", ").toStdString();
            // Refused or not, the client ends disconnected.
            EXPECT_FALSE(client.Connected()) << what;
        }
    }
}

// Four ways a reply other than QUIT's own can sit before it; in each, Disconnect must judge only
// the reply meant for QUIT.
TEST_F(ScriptedClientTest, QuitGoesOutAndIsJudgedByItsOwnReplyBehindAStrayOne) {
    const struct {
        const char* what;
        bool strayBeforeQuit;  // a reply already waiting when Disconnect starts
        QByteArray quitAnswer; // what the server sends on QUIT, a late reply first or not
        const char* error;     // what Disconnect raises, if anything
    } cases[] = {
        {"stray reply waiting", true, "221 Goodbye\r\n", ""},
        {"stray reply waiting, QUIT refused", true, "421 Shutting down\r\n", "421 Shutting down"},
        {"late reply before QUIT's own", false, "226 Late transfer report\r\n221 Goodbye\r\n", ""},
        {"late reply before QUIT's refusal", false, "226 Late\r\n500 QUIT not understood\r\n",
         "500 QUIT not understood"},
    };
    for (const auto& c : cases) {
        ScriptedFtpServer strayServer;
        FtpClient strayClient;
        PrepareClient(strayClient, strayServer.port());
        // The server answers QUIT with the case's bytes and then closes the control connection.
        strayServer.answers["QUIT"] = {c.quitAnswer, true};
        strayClient.Connect();
        if (c.strayBeforeQuit) {
            // An unsolicited reply sent before Disconnect, with 100 waited so that it is already
            // in the client's socket when QUIT goes out.
            strayServer.sendControl("226 Transfer complete\r\n");
            QTest::qWait(100); // the reply reaches the client's socket before the disconnect
        }
        QString text;
        // text stays empty when nothing is raised, matching the empty error of the cases that
        // pass.
        Classify(Outcome([&] { strayClient.Disconnect(); }), &text);
        EXPECT_EQ(text, QLatin1String(c.error)) << c.what;
        EXPECT_FALSE(strayClient.Connected()) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !strayServer.controlOpen(); }, 5000)) << c.what;
        // The stray reply never makes the client send anything beyond QUIT.
        EXPECT_EQ(strayServer.lines, (QByteArrayList{"USER 1234567@localhost", "PASS demo2026", "QUIT"}))
            << c.what;
    }
}

// After QUIT the server says "200 Not yet" and then repeats "200 Still here" every 50; with the
// reply timeout at 500, the close must still finish well under 3000 and raise nothing.
TEST_F(ScriptedClientTest, AServerThatKeepsAnsweringQuitPositivelyCannotHoldTheClose) {
    client.OnConnect = nullptr;
    client.setTimeouts({10000, 10000, 500, 10000, 10000});
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [this] { server.sendControl("200 Still here\r\n"); });
    server.answers["QUIT"] = {"200 Not yet\r\n"};
    // onLine fires for each received line, so the chatter starts only once QUIT has arrived.
    server.onLine = [&chatter](const QByteArray& line) {
        if (line == "QUIT")
            chatter.start(50);
    };
    client.Connect();
    QElapsedTimer took;
    took.start();
    EXPECT_NO_THROW(client.Disconnect());
    EXPECT_LT(took.elapsed(), 3000) << "the close waited past its bound";
    EXPECT_FALSE(client.Connected());
}

// The zero-delay timer fires inside the client's wait for the CWD reply; Disconnect there must
// raise std::logic_error and leave that wait running, which then gets its reply and finishes.
TEST_F(ScriptedClientTest, OperationStartedDuringAWaitIsRefusedAndTheWaitGoesOn) {
    // While the client waits for the reply to "CWD ", the event loop runs a handler that tries to use
    // the same client; then the reply arrives.
    std::exception_ptr nested;
    // An empty answer: the server replies nothing to CWD, so the only reply is the one the timer
    // sends after the nested call.
    server.answers["CWD"] = {""};
    server.onLine = [&](const QByteArray& line) {
        // A zero-delay timer runs only when the event loop next turns, which happens while the
        // client waits for the CWD reply.
        if (line.startsWith("CWD"))
            QTimer::singleShot(0, [&] {
                nested = Outcome([&] { client.Disconnect(); });
                server.sendControl("250 Directory changed\r\n");
            });
    };
    // Replaces the order with a single directory change, so the lines are the login, "CWD " and
    // QUIT.
    client.OnConnect = [&] {
        client.ChangeDir("");
    };
    client.Connect();
    // ASSERT stops the test if the timer never ran, since rethrowing a null pointer is undefined.
    ASSERT_TRUE(nested);
    EXPECT_THROW(std::rethrow_exception(nested), std::logic_error);
    // The refused Disconnect left the connection open; the real one below sends QUIT.
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    EXPECT_EQ(server.lines, (QByteArrayList{"USER 1234567@localhost", "PASS demo2026", "CWD ", "QUIT"}));
    EXPECT_EQ(log.events, (QStringList{"Success 0", "Disconnect"}));
}

// An exception thrown from OnConnect reaches the caller with its own type, after the client has
// sent QUIT and closed.
TEST_F(ScriptedClientTest, ErrorFromTheConnectNotificationClosesAndPassesOn) {
    client.OnConnect = [] {
        throw std::runtime_error("stopped by the handler");
    };
    EXPECT_THROW(client.Connect(), std::runtime_error);
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(ServerSawTheClose());
    EXPECT_EQ(server.lines, (QByteArrayList{"USER 1234567@localhost", "PASS demo2026", "QUIT"}));
}

} // namespace
