// send_order: one customer's order, for the tests that send many at once and for tools/server-matrix.
// Appends one local order file to the remote order file with the program's own FTP client and the
// transfer form's own sequence (transfer/OrderExchange.h): log in, change directory, "TYPE L 8", "ALLO"
// with the size, the append in the data connection's mode, "QUIT". The client waits in nested event loops
// on one thread, so concurrent orders are concurrent processes of this program.
//
//   send_order --port N --file PATH [--host NAME] [--user NAME] [--password TEXT] [--ca FILE]
//              [--directory DIR] [--data active|passive] [--remote PATH] [--wait-for-go]
//              [--no-session-reuse] [--timeout SECONDS] [--show-exchange]
//
// --ca turns FTP over TLS on, trusting that authority. --directory is the argument of "CWD" (empty, as the
// program sends it, by default); --data the data connection (active, the program's default, by default).
// --wait-for-go prints "ready" once the order is about to be appended and waits for a line on standard
// input, so that a test can start every append at the same moment. --show-exchange prints each command
// ("-> ", the password hidden) and each reply line ("<- ") on standard output.
// Exit status 0 when the append went through with a final 2xx reply; 1 with the error on stderr, after
// the verb of the last command sent ("send_order: CWD: 550 ..."); 2 for wrong use.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "transfer/OrderExchange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Blocks until the test writes a line; false after timeoutMs or when standard input ends.
bool AwaitGo(int timeoutMs) {
    std::puts("ready");
    std::fflush(stdout);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, timeoutMs) != 1)
        return false;
    char byte = 0;
    return read(STDIN_FILENO, &byte, 1) == 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption host("host", "Server host name.", "name", "localhost");
    const QCommandLineOption port("port", "Server port.", "number");
    const QCommandLineOption user("user", "Account.", "name", "1234567@localhost");
    const QCommandLineOption password("password", "Password.", "text", "demo2026");
    const QCommandLineOption ca("ca", "Use TLS, trusting this PEM authority.", "file");
    const QCommandLineOption directory("directory", "Argument of \"CWD\".", "dir", "");
    const QCommandLineOption data("data", "Data connection: active or passive.", "mode", "active");
    const QCommandLineOption file("file", "Local order file.", "path");
    const QCommandLineOption remote("remote", "Remote order path.", "path", "localhost/xLomberkAcq.txt");
    const QCommandLineOption waitForGo("wait-for-go",
                                       "Print \"ready\" and wait for a line before the append.");
    const QCommandLineOption noReuse("no-session-reuse",
                                     "Do not resume the TLS session on the data connection.");
    const QCommandLineOption timeout("timeout", "Bound of each wait in seconds.", "seconds", "60");
    const QCommandLineOption showExchange("show-exchange", "Print each command and reply line.");
    parser.addOptions({host, port, user, password, ca, directory, data, file, remote, waitForGo, noReuse,
                       timeout, showExchange});
    parser.process(app);

    bool portOk = false, timeoutOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    const int timeoutMs = parser.value(timeout).toInt(&timeoutOk) * 1000;
    const QString dataMode = parser.value(data);
    if (!portOk || portNumber == 0 || portNumber > 65535 || !timeoutOk || timeoutMs <= 0 ||
        !parser.isSet(file) || (dataMode != "active" && dataMode != "passive")) {
        std::fputs(
            "send_order: --port and --file are needed, --data takes active or passive (see the source's "
            "opening comment)\n",
            stderr);
        return 2;
    }

    FtpClient client;
    client.Host = parser.value(host);
    client.Port = static_cast<quint16>(portNumber);
    client.UserID = parser.value(user);
    client.Password = parser.value(password);
    client.DataMode = dataMode == "passive" ? FtpDataMode::Passive : FtpDataMode::Active;
    if (parser.isSet(ca)) {
        QFile authority(parser.value(ca));
        client.TlsCaCertificates = authority.open(QIODevice::ReadOnly)
                                       ? QSslCertificate::fromData(authority.readAll(), QSsl::Pem)
                                       : QList<QSslCertificate>();
        if (client.TlsCaCertificates.isEmpty()) {
            std::fprintf(stderr, "send_order: %s holds no PEM certificate\n", qPrintable(parser.value(ca)));
            return 2;
        }
        client.Tls = FtpTlsMode::Required;
    }
    client.setTlsSessionReuseForTesting(!parser.isSet(noReuse));
    FtpClient::Timeouts timeouts;
    timeouts.lookupMs = timeouts.connectMs = timeouts.replyMs = timeouts.dataConnectionMs = timeouts.sendMs =
        timeouts.tlsHandshakeMs = timeoutMs;
    client.setTimeouts(timeouts);

    int appendReply = 0; // the final reply to the append: a refusal there loses the order silently
    QString verb;        // of the last command sent before any "QUIT", which follows every failure
    const bool show = parser.isSet(showExchange);
    client.OnCommandSent = [&](const QString& line) {
        if (!line.startsWith("QUIT"))
            verb = line.section(' ', 0, 0);
        if (show)
            std::printf("-> %s\n",
                        qPrintable(line.startsWith("PASS ") ? QStringLiteral("PASS ********") : line));
    };
    client.OnReplyReceived = [&](const FtpReply& reply) {
        if (verb == "APPE" && reply.code() >= 200)
            appendReply = reply.code();
        if (show)
            for (const QByteArray& line : reply.lines())
                std::printf("<- %s\n", line.constData());
    };
    const QString localFile = parser.value(file);
    client.OnConnect = [&] {
        client.ChangeDir(parser.value(directory));
        AppendOrderFile(client, localFile, parser.value(remote), [&] {
            if (parser.isSet(waitForGo) && !AwaitGo(timeoutMs))
                throw std::runtime_error("no go from the test");
        });
    };
    try {
        client.Connect();
        client.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "send_order: %s: %s\n", qPrintable(verb.isEmpty() ? "connect" : verb), e.what());
        return 1;
    }
    if (appendReply < 200 || appendReply > 299) {
        std::fprintf(stderr, "send_order: APPE: the append ended with %d\n", appendReply);
        return 1;
    }
    return 0;
}
