// check_server: sends the order program's exact exchange to an FTP server with an empty order file, shows
// every command and reply, and says whether the program's orders would arrive there.
//
// An empty order file makes the exchange harmless: "ALLO 0" and an append of zero bytes leave the remote
// order file as it was (a missing one is created empty). The defaults are this build's vendor values, so
// without options it checks the server that the program will use, with the program's TLS choice.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "order/OrderRecord.h"
#include "transfer/VendorFtpTls.h"

#include "VendorConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void Print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// What a refusal of each command means for the vendor.
QString Advice(const QString& verb, const QString& reply) {
    if (verb == "AUTH")
        return QStringLiteral("the server does not offer FTP over TLS; turn TLS on at the server, or build "
                              "the program with VENDOR_FTP_TLS=off");
    if ((verb == "USER" || verb == "PASS") && (reply.contains("TLS") || reply.contains("SSL")))
        return QStringLiteral(
            "the server demands FTP over TLS; build the program with VENDOR_FTP_TLS=required");
    if (verb == "USER" || verb == "PASS")
        return QStringLiteral("the server does not accept the account; check the account name and password");
    if (verb == "PBSZ" || verb == "PROT")
        return QStringLiteral("the server does not protect data connections; it must accept \"PROT P\"");
    if (verb == "CWD")
        return QStringLiteral("the server refuses the empty \"CWD \" that the program sends right after "
                              "the login, so the program stops there: this server cannot take its orders");
    if (verb == "TYPE")
        return QStringLiteral("the server refuses \"TYPE L 8\"");
    if (verb == "ALLO")
        return QStringLiteral("the server refuses \"ALLO\"");
    if (verb == "PORT")
        return QStringLiteral("the server refuses active-mode data connections (\"PORT\"), or cannot reach "
                              "this computer");
    if (verb == "APPE")
        return QStringLiteral("the account may not append to the order file; the folder named after the web "
                              "host must exist and the account needs the right to append");
    return QString();
}

QString TlsAdvice(const QString& error) {
    if (error.contains("host name mismatch"))
        return QStringLiteral("the server's certificate is not for the host name that the program uses");
    if (error.contains("certificate verification failed"))
        return QStringLiteral(
            "the server's certificate does not verify; a server with its own authority needs "
            "that authority in the build (VENDOR_FTP_CA_FILE) or here (--ca)");
    if (error.contains("TLS"))
        return QStringLiteral("the TLS connection could not be made");
    return QString();
}

struct Options {
    QString host, user, password, remote;
    std::optional<QString> changeDir; // replaces the empty argument of "CWD ", for diagnosis only
    quint16 port = 21;
    VendorFtpTls tls;
    int timeoutMs = 30000;
};

std::optional<Options> ParseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends the order program's exact FTP exchange with an empty order file and says whether orders "
        "would arrive. The defaults are this build's vendor values.");
    parser.addHelpOption();
    const QCommandLineOption host("host", "FTP server host name (default: the build's web host).", "name",
                                  QString::fromUtf8(vendor::WebHost));
    const QCommandLineOption port("port", "FTP port (default: the build's).", "number",
                                  QString::number(vendor::FtpPort));
    const QCommandLineOption user("user", "Account name (default: the build's).", "name",
                                  QString::fromUtf8(vendor::FtpUser));
    const QCommandLineOption password("password", "Password (default: the build's).", "text",
                                      QString::fromUtf8(vendor::FtpPassword));
    const QCommandLineOption tls("tls", "off or required (default: the build's choice).", "mode");
    const QCommandLineOption ca("ca", "PEM file of further certificate authorities to trust.", "file");
    const QCommandLineOption remote("remote", "Remote order path (default: <host>/xLomberkAcq.txt).", "path");
    const QCommandLineOption cwd(
        "cwd",
        "Diagnosis only: send \"CWD <dir>\" instead of the program's empty \"CWD \", "
        "to see how far the rest of the exchange gets. The program itself always "
        "sends the empty one.",
        "dir");
    const QCommandLineOption timeout("timeout", "Bound of each wait in seconds (default 30).", "seconds",
                                     "30");
    parser.addOptions({host, port, user, password, tls, ca, remote, cwd, timeout});
    parser.process(app);

    Options options;
    options.host = parser.value(host);
    options.user = parser.value(user);
    options.password = parser.value(password);
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber == 0 || portNumber > 65535) {
        std::fprintf(stderr, "check_server: --port needs a number from 1 to 65535\n");
        return std::nullopt;
    }
    options.port = static_cast<quint16>(portNumber);
    const int seconds = parser.value(timeout).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "check_server: --timeout needs a number of seconds from 1 to 3600\n");
        return std::nullopt;
    }
    options.timeoutMs = seconds * 1000;
    try {
        options.tls = VendorFtpTlsSettings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "check_server: %s\n", e.what());
        return std::nullopt;
    }
    if (parser.isSet(tls)) {
        const QString mode = parser.value(tls);
        if (mode != "off" && mode != "required") {
            std::fprintf(stderr, "check_server: --tls takes off or required\n");
            return std::nullopt;
        }
        options.tls.mode = mode == "required" ? FtpTlsMode::Required : FtpTlsMode::Off;
    }
    if (parser.isSet(ca)) {
        QFile file(parser.value(ca));
        const QList<QSslCertificate> certificates = file.open(QIODevice::ReadOnly)
                                                        ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
                                                        : QList<QSslCertificate>();
        if (certificates.isEmpty()) {
            std::fprintf(stderr, "check_server: %s holds no PEM certificate\n", qPrintable(parser.value(ca)));
            return std::nullopt;
        }
        options.tls.caCertificates += certificates;
    }
    if (parser.isSet(cwd))
        options.changeDir = parser.value(cwd);
    options.remote =
        parser.isSet(remote) ? parser.value(remote) : options.host + '/' + QString::fromLatin1(OrderFileName);
    return options;
}

// What went wrong: the kind of error ("socket or TLS error: ", "refused: " or none) and its own text.
struct ErrorReport {
    QString kind;
    QString text;
    QString shown() const { return kind + text; }
};

ErrorReport Report(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ESockError& e) {
        return {QStringLiteral("socket or TLS error: "), QString::fromUtf8(e.what())};
    } catch (const FTPException& e) {
        return {QStringLiteral("refused: "), QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return {QString(), QString::fromUtf8(e.what())};
    }
}

int Check(const Options& options) {
    QTemporaryDir folder;
    QFile empty(folder.filePath(QString::fromLatin1(OrderFileName)));
    if (!folder.isValid() || !empty.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "check_server: cannot make the empty order file\n");
        return 2;
    }
    empty.close();

    FtpClient client;
    client.Host = options.host;
    client.Port = options.port;
    client.UserID = options.user;
    client.Password = options.password;
    client.Tls = options.tls.mode;
    client.TlsCaCertificates = options.tls.caCertificates;
    FtpClient::Timeouts timeouts;
    timeouts.lookupMs = timeouts.connectMs = timeouts.replyMs = timeouts.dataConnectionMs = timeouts.sendMs =
        timeouts.tlsHandshakeMs = options.timeoutMs;
    client.setTimeouts(timeouts);

    QString awaiting;             // the verb of the last command sent
    QString refusedVerb, refusal; // the first command that the server refused, and how
    client.OnCommandSent = [&](const QString& line) {
        awaiting = line.section(' ', 0, 0);
        Print("-> " + (awaiting == "PASS" ? QStringLiteral("PASS ********") : line));
    };
    client.OnReplyReceived = [&](const FtpReply& reply) {
        for (const QByteArray& line : reply.lines())
            Print("<- " + FtpReply({line}).text());
        if (reply.code() >= 400 && reply.code() <= 599 && refusedVerb.isEmpty() && awaiting != "QUIT") {
            refusedVerb = awaiting;
            refusal = reply.text();
        }
    };
    client.OnTlsEstablished = [](const QString& connection, const QString& description) {
        Print(QStringLiteral("   TLS on the %1: %2").arg(connection, description));
    };
    client.OnConnect = [&] {
        client.ChangeDir(options.changeDir.value_or(QString()));
        client.Mode(MODE_BYTE);
        client.Allocate(LocalFileSize(empty.fileName()));
        client.UploadAppend(empty.fileName(), options.remote);
    };

    Print(QStringLiteral("check_server: %1 port %2, account %3, TLS %4, order file %5")
              .arg(options.host)
              .arg(options.port)
              .arg(options.user, options.tls.mode == FtpTlsMode::Required ? "required" : "off",
                   options.remote));
    if (options.tls.mode == FtpTlsMode::Required)
        Print(QStringLiteral("   TLS library: %1, %2")
                  .arg(QSslSocket::activeBackend(), QSslSocket::sslLibraryVersionString()));
    std::exception_ptr failure;
    try {
        client.Connect();
    } catch (...) {
        failure = std::current_exception();
    }
    const QString variant =
        options.changeDir ? QStringLiteral(" (with \"CWD %1\" in place of the program's empty \"CWD \")")
                                .arg(*options.changeDir)
                          : QString();
    if (failure) {
        const ErrorReport error = Report(failure);
        Print("error: " + error.shown());
        // Judged by the error's own text: the kind's words ("socket or TLS") say nothing about TLS.
        const QString advice = refusedVerb.isEmpty() ? TlsAdvice(error.text) : Advice(refusedVerb, refusal);
        Print("verdict: ORDERS WOULD NOT ARRIVE" + variant + (advice.isEmpty() ? QString() : ": " + advice));
        return 1;
    }
    QString quitTrouble;
    try {
        client.Disconnect();
    } catch (...) {
        quitTrouble = Report(std::current_exception()).shown();
        Print("error: " + quitTrouble);
    }
    if (options.changeDir) {
        Print(QStringLiteral("verdict: the rest of the exchange went through%1, but the program sends the "
                             "empty \"CWD \": run without --cwd for the program's verdict")
                  .arg(variant));
        return 1;
    }
    Print(
        QStringLiteral("verdict: orders would arrive: the server took the append to %1").arg(options.remote) +
        (quitTrouble.isEmpty() ? QString()
                               : QStringLiteral(" (it then refused \"QUIT\", which loses nothing)")));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("check_server");
    const std::optional<Options> options = ParseOptions(app);
    if (!options)
        return 2;
    return Check(*options);
}
