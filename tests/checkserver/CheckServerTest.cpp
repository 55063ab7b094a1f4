// tools/check-server's program against the demo server, with and without TLS, and against a scripted
// server that refuses the empty "CWD ": the exchange it shows, its verdict, and that it changes nothing.
#include "ClosedPort.h"
#include "LinuxSide.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TestPki.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

struct CheckRun {
    int exitCode = -1;
    QString output;
    QStringList commands; // the "-> " lines, the PORT line's numbers dropped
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
    }
    return run;
}

const QByteArray EarlierOrders = "%0& an earlier order\r\n";

enum class Server { Demo, DemoWithTls, RefusesEmptyChangeDir, Nobody };

struct Case {
    const char* name;
    Server server;
    QStringList arguments; // "{port}" and "{ca}" stand for the server's port and the test authority
    int exitCode;
    QStringList commands;
    QString verdict;   // a regular expression for the last line
    QStringList shown; // further lines that must appear
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const QStringList PlainExchange = {
    "USER 1234567@localhost",         "PASS ********", "CWD ", "TYPE L 8", "ALLO 0", "PORT",
    "APPE localhost/xLomberkAcq.txt", "QUIT"};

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
    } else if (c.server == Server::RefusesEmptyChangeDir) {
        scripted = std::make_unique<ScriptedFtpServer>();
        scripted->onLine = [&](const QByteArray& line) {
            scripted->answers["CWD"] = {line == "CWD " ? "550 Failed to change directory.\r\n"
                                                       : "250 OK\r\n"};
        };
        port = scripted->port();
    } else {
        QStringList tls;
        if (c.server == Server::DemoWithTls)
            tls = {"--tls-cert",          LinuxPath(pki.localhost.certificateFile),
                   "--tls-key",           LinuxPath(pki.localhost.keyFile),
                   "--tls-session-reuse", "required"};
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
    EXPECT_EQ(run.commands, c.commands);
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
             QStringList{"AUTH TLS", "USER 1234567@localhost", "PASS ********", "PBSZ 0", "PROT P", "CWD ",
                         "TYPE L 8", "ALLO 0", "PORT", "APPE localhost/xLomberkAcq.txt", "QUIT"},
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
        Case{"server_refusing_the_empty_change_directory",
             Server::RefusesEmptyChangeDir,
             {"--port", "{port}", "--tls", "off"},
             1,
             {"USER 1234567@localhost", "PASS ********", "CWD ", "QUIT"},
             "^verdict: ORDERS WOULD NOT ARRIVE: the server refuses the empty \"CWD \"",
             {"<- 550 Failed to change directory.", "error: refused: 550 Failed to change directory."}},
        Case{"same_server_past_the_change_directory_for_diagnosis",
             Server::RefusesEmptyChangeDir,
             {"--port", "{port}", "--tls", "off", "--cwd", "/"},
             1,
             {"USER 1234567@localhost", "PASS ********", "CWD /", "TYPE L 8", "ALLO 0", "PORT",
              "APPE localhost/xLomberkAcq.txt", "QUIT"},
             "^verdict: the rest of the exchange went through \\(with \"CWD /\" in place of the program's "
             "empty "
             "\"CWD \"\\), but the program sends the empty \"CWD \"",
             {}},
        // A clear-text check that reaches no server gets no advice about TLS.
        Case{"nobody_listening",
             Server::Nobody,
             {"--host", "127.0.0.1", "--port", "{port}", "--tls", "off"},
             1,
             {},
             "^verdict: ORDERS WOULD NOT ARRIVE$",
             {"error: socket or TLS error: "}},
        Case{"wrong_use", Server::Demo, {"--tls", "maybe"}, 2, {}, "--tls takes off or required", {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
