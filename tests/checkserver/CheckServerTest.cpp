// tools/check-server's program against the demo server, with and without TLS, and against scripted servers
// that refuse the folder step or a kind of data connection: the exchanges it shows, the other values that
// it tries on fresh connections, its verdict with the values to build with, and that it changes nothing.
#include "ClosedPort.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TestPki.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

struct CheckRun {
    int exitCode = -1;
    QString output;
    QStringList commands; // the "-> " lines, the PORT line's numbers dropped; "==" where a retry starts
};

// Runs the program while the test's event loop goes on, so that a scripted server in this thread answers.
CheckRun CheckServer(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(CHECK_SERVER_PROGRAM), arguments);
    CheckRun run;
    if (!process.waitForStarted(10000) ||
        !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = QStringLiteral("<check_server did not finish>");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Windows' C library ends the lines that the program prints with CR LF.
    run.output = QString::fromUtf8(process.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : run.output.split('\n')) {
        if (line.startsWith("-> "))
            run.commands.append(line.startsWith("-> PORT ") ? QStringLiteral("PORT") : line.mid(3));
        if (line.startsWith("== "))
            run.commands.append("==");
    }
    return run;
}

const QByteArray EarlierOrders = "%0& an earlier order\r\n";

enum class Server { Demo, DemoWithTls, Scripted, Nobody };

struct Case {
    const char* name;
    Server server;
    QStringList arguments; // "{port}" and "{ca}" stand for the server's port and the test authority
    int exitCode;
    QStringList commands;
    QString verdict;                                     // a regular expression for the last line
    QStringList shown;                                   // further lines that must appear
    std::function<void(ScriptedFtpServer&)> script = {}; // for Server::Scripted
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Scripts: a server that refuses the folder steps given, and one that refuses a kind of data connection.
std::function<void(ScriptedFtpServer&)> RefusingFolderSteps(const QByteArrayList& refused,
                                                            const QByteArrayList& refusedData = {}) {
    return [=](ScriptedFtpServer& server) {
        server.onLine = [&server, refused](const QByteArray& line) {
            server.answers["CWD"] = {refused.contains(line) ? "550 Failed to change directory.\r\n"
                                                            : "250 OK\r\n"};
        };
        for (const QByteArray& verb : refusedData) {
            server.answers[verb] = {verb == "PORT" ? "501 Rejected data connection to foreign address.\r\n"
                                                   : "550 Permission denied.\r\n"};
            if (verb == "PORT")
                server.onPort = [](const QHostAddress&, quint16) {
                };
        }
    };
}

// A server that refuses the empty folder step, and the login of the second connection only.
std::function<void(ScriptedFtpServer&)> RefusingTheEmptyFolderStepAndTheSecondLogin() {
    return [](ScriptedFtpServer& server) {
        auto logins = std::make_shared<int>(0);
        server.onLine = [&server, logins](const QByteArray& line) {
            if (line.startsWith("PASS "))
                server.answers["PASS"] = {++*logins == 2 ? "530 Login incorrect.\r\n" : "230 Logged in\r\n"};
            server.answers["CWD"] = {line == "CWD " ? "550 Failed to change directory.\r\n" : "250 OK\r\n"};
        };
    };
}

// A server without bounce protection behind which this computer cannot be reached: it takes "PORT" and
// then tries to connect for longer than the client waits, silent or after "150", while its passive data
// connections work.
std::function<void(ScriptedFtpServer&)> TakingPortsItCannotReach(bool saysStarted) {
    return [=](ScriptedFtpServer& server) {
        server.onPort = [](const QHostAddress&, quint16) {
        };
        server.onLine = [&server, saysStarted](const QByteArray& line) {
            if (line.startsWith("PORT "))
                server.answers["APPE"] = {saysStarted ? "150 Opening data connection\r\n" : ""};
            if (line == "EPSV")
                server.answers["APPE"] = {"150 Opening data connection\r\n"};
        };
    };
}

// The "-> " lines of a connection of the check, in pieces: the login and the folder step, the order's
// steps up to its data command ("PORT" or "EPSV"), and the append with the farewell.
QStringList LoggedIn(const QString& folder) {
    return {"USER 1234567@localhost", "PASS ********", "CWD " + folder};
}
QStringList UpToData(const QString& dataCommand) {
    return {"TYPE L 8", "ALLO 0", dataCommand};
}
const QString Append = "APPE localhost/xLomberkAcq.txt";
const QStringList Appended = {Append, "QUIT"};
// The end of a connection that stopped, and the start of the next try.
const QStringList QuitAndRetry = {"QUIT", "=="};

const QStringList PlainExchange = LoggedIn("") + UpToData("PORT") + Appended;

class CheckServerTest : public ::testing::TestWithParam<Case> {};

TEST_P(CheckServerTest, ShowsTheExchangeAndTheVerdictAndChangesNothing) {
    const Case& c = GetParam();
    const TestPki& pki = TestPki::instance();
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    std::unique_ptr<PyFtpServer> demo;
    std::unique_ptr<ScriptedFtpServer> scripted;
    quint16 port = 0;
    if (c.server == Server::Nobody) {
        port = ClosedPort();
    } else if (c.server == Server::Scripted) {
        scripted = std::make_unique<ScriptedFtpServer>();
        c.script(*scripted);
        port = scripted->port();
    } else {
        QStringList tls;
        if (c.server == Server::DemoWithTls)
            tls = PyFtpTlsArguments(pki.localhost.certificateFile, pki.localhost.keyFile);
        demo = std::make_unique<PyFtpServer>(PYFTPD_SCRIPT, "1234567@localhost", "demo2026", tls);
        ASSERT_TRUE(demo->failure().isEmpty()) << demo->failure().toStdString();
        port = demo->port();
        QFile orders(demo->pathOf("localhost/xLomberkAcq.txt"));
        ASSERT_TRUE(orders.open(QIODevice::WriteOnly));
        orders.write(EarlierOrders);
    }

    QStringList arguments = c.arguments;
    arguments.replaceInStrings("{port}", QString::number(port)).replaceInStrings("{ca}", pki.authorityFile);
    const CheckRun run = CheckServer(arguments);
    SCOPED_TRACE(run.output.toStdString());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.commands.join(" | "), c.commands.join(" | "));
    const QString verdict = run.output.trimmed().section('\n', -1);
    EXPECT_TRUE(QRegularExpression(c.verdict).match(verdict).hasMatch()) << verdict.toStdString();
    for (const QString& line : c.shown)
        EXPECT_TRUE(run.output.contains(line)) << line.toStdString();
    EXPECT_FALSE(run.output.contains("demo2026")) << "the password is never shown";
    if (demo) {
        QFile orders(demo->pathOf("localhost/xLomberkAcq.txt"));
        ASSERT_TRUE(orders.open(QIODevice::ReadOnly));
        EXPECT_EQ(orders.readAll(), EarlierOrders) << "the vendor's orders are left as they were";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckServerTest,
    ::testing::Values(
        Case{"demo_server",
             Server::Demo,
             {"--host", "localhost", "--port", "{port}", "--tls", "off"},
             0,
             PlainExchange,
             "^verdict: orders would arrive: the server took the append to localhost/xLomberkAcq\\.txt$",
             {"<- 331 Username ok, send password.", "<- 226 Transfer complete.", "<- 221 Goodbye."}},
        Case{"demo_server_with_tls",
             Server::DemoWithTls,
             {"--port", "{port}", "--tls", "required", "--ca", "{ca}"},
             0,
             QStringList{"AUTH TLS", "USER 1234567@localhost", "PASS ********", "PBSZ 0", "PROT P", "CWD "} +
                 UpToData("PORT") + Appended,
             "^verdict: orders would arrive",
             {"<- 234 AUTH TLS successful.", "TLS on the control connection: TLS 1.",
              "TLS on the data connection: TLS 1.", "verified for \"localhost\"",
              "<- 226 Transfer complete."}},
        Case{"demo_server_with_tls_from_an_unknown_authority",
             Server::DemoWithTls,
             {"--port", "{port}", "--tls", "required"},
             1,
             {"AUTH TLS"},
             "^verdict: ORDERS WOULD NOT ARRIVE: the server's certificate does not verify; "
             ".*VENDOR_FTP_CA_FILE",
             {"error: socket or TLS error: TLS certificate verification failed: "}},
        Case{"tls_server_checked_without_tls",
             Server::DemoWithTls,
             {"--port", "{port}", "--tls", "off"},
             1,
             {"USER 1234567@localhost", "QUIT"},
             "^verdict: ORDERS WOULD NOT ARRIVE: the server demands FTP over TLS; build the program with "
             "VENDOR_FTP_TLS=required$",
             {"<- 550 SSL/TLS required on the control channel."}},
        Case{
            "server_refusing_the_empty_change_directory",
            Server::Scripted,
            {"--port", "{port}", "--tls", "off"},
            1,
            LoggedIn("") + QuitAndRetry + LoggedIn(".") + UpToData("PORT") + Appended,
            "^verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD \": the server refuses "
            "the empty \"CWD \" that the program sends right after the login, so the program stops there; "
            "they would with active data connections and \"CWD \\.\": build with -DVENDOR_FTP_DATA=active "
            "-DVENDOR_FTP_DIRECTORY=\\.$",
            {"<- 550 Failed to change directory.", "error: refused: 550 Failed to change directory.",
             "== Again on a fresh connection with \"CWD .\" (diagnosis only, an empty append)"},
            RefusingFolderSteps({"CWD "})},
        // The values given replace the build's, and the verdict names them.
        Case{
            "same_server_with_the_folder_given",
            Server::Scripted,
            {"--port", "{port}", "--tls", "off", "--cwd", "/"},
            0,
            LoggedIn("/") + UpToData("PORT") + Appended,
            "^verdict: orders would arrive: the server took the append to localhost/xLomberkAcq\\.txt; build "
            "with -DVENDOR_FTP_DATA=active -DVENDOR_FTP_DIRECTORY=/$",
            {},
            RefusingFolderSteps({"CWD "})},
        Case{
            "server_refusing_every_folder_step",
            Server::Scripted,
            {"--port", "{port}", "--tls", "off", "--directory", "orders"},
            1,
            LoggedIn("orders") + QuitAndRetry + LoggedIn("") + QuitAndRetry + LoggedIn(".") + QuitAndRetry +
                LoggedIn("/") + QStringList{"QUIT"},
            "^verdict: ORDERS WOULD NOT ARRIVE: the server refuses \"CWD orders\" "
            "\\(VENDOR_FTP_DIRECTORY\\), "
            "so the program stops right after the login; the server refuses \"CWD \", \"CWD \\.\", \"CWD /\" "
            "as well: ask for the folder that holds the folder named after the web host",
            {},
            RefusingFolderSteps({"CWD orders", "CWD ", "CWD .", "CWD /"})},
        // A folder value is found working only where the server took it: a login refused on the way
        // says nothing about "CWD .", so "CWD /" is tried next.
        Case{"login_refused_while_a_folder_value_is_tried",
             Server::Scripted,
             {"--port", "{port}", "--tls", "off"},
             1,
             {"USER 1234567@localhost", "PASS ********", "CWD ", "QUIT", "==", "USER 1234567@localhost",
              "PASS ********", "QUIT", "==", "USER 1234567@localhost", "PASS ********", "CWD /", "TYPE L 8",
              "ALLO 0", "PORT", "APPE localhost/xLomberkAcq.txt", "QUIT"},
             "^verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD \": .*; "
             "they would with active data connections and \"CWD /\": "
             "build with -DVENDOR_FTP_DATA=active -DVENDOR_FTP_DIRECTORY=/$",
             {"<- 530 Login incorrect."},
             RefusingTheEmptyFolderStepAndTheSecondLogin()},
        // A server that takes no connection to the customer's computer: the passive one goes through.
        Case{
            "server_refusing_active_data_connections",
            Server::Scripted,
            {"--port", "{port}", "--tls", "off"},
            1,
            LoggedIn("") + UpToData("PORT") + QuitAndRetry + LoggedIn("") + UpToData("EPSV") + Appended,
            "^verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD \": the server refuses "
            "active data connections \\(\"PORT\"\\) or cannot reach this computer; customers behind a "
            "home router need passive ones; they would with passive data connections and \"CWD \": build "
            "with -DVENDOR_FTP_DATA=passive -DVENDOR_FTP_DIRECTORY=$",
            {"<- 501 Rejected data connection to foreign address.",
             "== Again on a fresh connection with passive data connections (diagnosis only, an empty "
             "append)"},
            RefusingFolderSteps({}, {"PORT"})},
        // vsftpd seen from behind a home router: both values found, one after the other.
        Case{"server_refusing_the_empty_folder_step_and_active_data_connections",
             Server::Scripted,
             {"--port", "{port}", "--tls", "off"},
             1,
             LoggedIn("") + QuitAndRetry + LoggedIn(".") + UpToData("PORT") + QuitAndRetry + LoggedIn(".") +
                 UpToData("EPSV") + Appended,
             "; they would with passive data connections and \"CWD \\.\": build with "
             "-DVENDOR_FTP_DATA=passive -DVENDOR_FTP_DIRECTORY=\\.$",
             {},
             RefusingFolderSteps({"CWD "}, {"PORT"})},
        Case{"passive_check_of_a_server_without_passive_data_connections",
             Server::Scripted,
             {"--port", "{port}", "--tls", "off", "--data", "passive"},
             1,
             LoggedIn("") + UpToData("EPSV") + QuitAndRetry + LoggedIn("") + UpToData("PORT") + Appended,
             "^verdict: ORDERS WOULD NOT ARRIVE with passive data connections and \"CWD \": the server "
             "refuses "
             "passive data connections .*; they would with active data connections and \"CWD \": build with "
             "-DVENDOR_FTP_DATA=active -DVENDOR_FTP_DIRECTORY=$",
             {},
             RefusingFolderSteps({}, {"EPSV"})},
        // The data connection that never comes, with or without "150" first, ends the client's wait (a
        // reply that never comes leaves no "QUIT" worth sending); the check then tries passive data
        // connections as after a refusal.
        Case{
            "server_taking_a_port_it_cannot_reach_silently",
            Server::Scripted,
            {"--port", "{port}", "--tls", "off", "--timeout", "1"},
            1,
            LoggedIn("") + UpToData("PORT") + QStringList{Append, "=="} + LoggedIn("") + UpToData("EPSV") +
                Appended,
            "^verdict: ORDERS WOULD NOT ARRIVE with active data connections and \"CWD \": the server refuses "
            "active data connections \\(\"PORT\"\\) or cannot reach this computer; customers behind a "
            "home router need passive ones; they would with passive data connections and \"CWD \": build "
            "with -DVENDOR_FTP_DATA=passive -DVENDOR_FTP_DIRECTORY=$",
            {"error: socket or TLS error: Timed out waiting for the server's reply"},
            TakingPortsItCannotReach(false)},
        Case{"server_taking_a_port_it_cannot_reach_after_150",
             Server::Scripted,
             {"--port", "{port}", "--tls", "off", "--timeout", "1"},
             1,
             LoggedIn("") + UpToData("PORT") + QStringList{Append} + QuitAndRetry + LoggedIn("") +
                 UpToData("EPSV") + Appended,
             "; they would with passive data connections and \"CWD \": build with -DVENDOR_FTP_DATA=passive "
             "-DVENDOR_FTP_DIRECTORY=$",
             {"error: socket or TLS error: Timed out waiting for the server's data connection"},
             TakingPortsItCannotReach(true)},
        Case{"server_refusing_both_kinds_of_data_connection",
             Server::Scripted,
             {"--port", "{port}", "--tls", "off"},
             1,
             LoggedIn("") + UpToData("PORT") + QuitAndRetry + LoggedIn("") + UpToData("EPSV") +
                 QStringList{"QUIT"},
             "^verdict: ORDERS WOULD NOT ARRIVE: the server refuses active data connections .*; passive data "
             "connections did not help$",
             {},
             RefusingFolderSteps({}, {"PORT", "EPSV"})},
        // A clear-text check that reaches no server gets no advice about TLS.
        Case{"nobody_listening",
             Server::Nobody,
             {"--host", "127.0.0.1", "--port", "{port}", "--tls", "off"},
             1,
             {},
             "^verdict: ORDERS WOULD NOT ARRIVE$",
             {"error: socket or TLS error: "}},
        Case{"wrong_use", Server::Demo, {"--tls", "maybe"}, 2, {}, "--tls takes off or required", {}},
        Case{"wrong_data_connection",
             Server::Demo,
             {"--data", "sideways"},
             2,
             {},
             "--data takes active or passive",
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
