// check_server: sends the order program's exact exchange to an FTP server with an empty order file, shows
// every command and reply, and says whether the program's orders would arrive there.
//
// An empty order file makes the exchange harmless: "ALLO 0" and an append of zero bytes leave the remote
// order file as it was (a missing one is created empty). The defaults are this build's vendor values, so
// without options it checks the server that the program will use, with the program's TLS choice, data
// connection and folder step. When the server refuses the folder step or the data connection, it tries
// the other values on fresh connections, each again with an empty append, and names the build values
// with which orders would arrive.
#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"
#include "order/OrderRecord.h"
#include "platform/Cp1252.h"
#include "transfer/OrderExchange.h"
#include "transfer/VendorFtpTls.h"

#include "VendorConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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

// What a failure at each step means for the vendor.
QString Advice(const QString& verb, const QString& reply, const QString& directory) {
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
    if (verb == "CWD" && directory.isEmpty())
        return QStringLiteral("the server refuses the empty \"CWD \" that the program sends right after "
                              "the login, so the program stops there");
    if (verb == "CWD")
        return QStringLiteral("the server refuses \"CWD %1\" (VENDOR_FTP_DIRECTORY), so the program stops "
                              "right after the login")
            .arg(directory);
    if (verb == "TYPE")
        return QStringLiteral("the server refuses \"TYPE L 8\"");
    if (verb == "ALLO")
        return QStringLiteral("the server refuses \"ALLO\"");
    if (verb == "PORT")
        return QStringLiteral("the server refuses active data connections (\"PORT\") or cannot reach this "
                              "computer; customers behind a home router need passive ones");
    if (verb == "EPSV" || verb == "PASV")
        return QStringLiteral("the server refuses passive data connections (\"EPSV\", \"PASV\"), or its "
                              "passive ports cannot be reached (they must be open in its firewall)");
    if (verb == "APPE")
        return QStringLiteral(
                   "the account may not append to the order file; the folder named after the web "
                   "host must exist in the folder after \"CWD %1\" and the account needs the right "
                   "to append")
            .arg(directory);
    return QString();
}

QString TlsAdvice(const QString& error) {
    if (error.contains("session reuse"))
        return QStringLiteral("the server demands that the data connection resume the control connection's "
                              "TLS session, and it did not");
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

// The build values of the exchange that the check varies.
struct ExchangeValues {
    FtpDataMode data = FtpDataMode::Active;
    QString directory; // the argument of "CWD "
    bool operator==(const ExchangeValues&) const = default;
};

QString DataName(FtpDataMode mode) {
    return mode == FtpDataMode::Passive ? QStringLiteral("passive") : QStringLiteral("active");
}

// One shell word: as it stands when it needs no quotes, else in single quotes.
QString ShellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=+:@-]*$"));
    if (plain.match(word).hasMatch())
        return word;
    return '\'' + QString(word).replace('\'', QStringLiteral("'\\''")) + '\'';
}

QString BuildLine(const ExchangeValues& values) {
    return QStringLiteral("build with %1 %2")
        .arg(ShellWord("-DVENDOR_FTP_DATA=" + DataName(values.data)),
             ShellWord("-DVENDOR_FTP_DIRECTORY=" + values.directory));
}

// "active data connections and "CWD "", as the verdicts name a set of values.
QString Describe(const ExchangeValues& values) {
    return QStringLiteral("%1 data connections and \"CWD %2\"").arg(DataName(values.data), values.directory);
}

struct Options {
    QString host, user, password, remote;
    quint16 port = 21;
    VendorFtpTls tls;
    ExchangeValues build;   // this build's values
    ExchangeValues checked; // the build's, or those given
    int timeoutMs = 30000;
};

std::optional<Options> ParseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends the order program's exact FTP exchange with an empty order file and says whether orders "
        "would arrive. The defaults are this build's vendor values. When the server refuses the folder "
        "step or the data connection, the other values are tried on fresh connections and the build "
        "values that work are named.");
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
    const QCommandLineOption data("data",
                                  "Data connection: active or passive (default: the build's, "
                                  "VENDOR_FTP_DATA).",
                                  "mode");
    const QCommandLineOption directory(
        {"directory", "cwd"},
        "The argument of the \"CWD \" after the login: empty, . or a folder (default: the build's, "
        "VENDOR_FTP_DIRECTORY).",
        "value");
    const QCommandLineOption timeout("timeout", "Bound of each wait in seconds (default 30).", "seconds",
                                     "30");
    parser.addOptions({host, port, user, password, tls, ca, remote, data, directory, timeout});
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
        // As the program does: its compiled-in authorities go to the client as their file.
        if (!options.tls.caFile.isEmpty())
            options.tls.caCertificates.clear();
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
        if (options.tls.caFile.isEmpty())
            options.tls.caFile = parser.value(ca);
        else
            options.tls.caCertificates += certificates;
    }
    options.build = {VendorFtpDataMode(), VendorFtpDirectory()};
    options.checked = options.build;
    if (parser.isSet(data)) {
        const QString mode = parser.value(data);
        if (mode != "active" && mode != "passive") {
            std::fprintf(stderr, "check_server: --data takes active or passive\n");
            return std::nullopt;
        }
        options.checked.data = mode == "passive" ? FtpDataMode::Passive : FtpDataMode::Active;
    }
    if (parser.isSet(directory)) {
        // What the build would refuse, the program could not send either.
        const QString value = parser.value(directory);
        for (const QChar c : value) {
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ||
                !platform::IsCp1252Representable(c.unicode())) {
                std::fprintf(stderr, "check_server: --directory holds a control character or a character "
                                     "outside code page 1252, which the program cannot send\n");
                return std::nullopt;
            }
        }
        options.checked.directory = value;
    }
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

// Where an exchange stopped, as far as the other values could help.
enum class Step { None, Other, ChangeDir, DataConnection };

struct Attempt {
    bool delivered = false;
    Step failedAt = Step::None;
    QString advice;              // what the failure means, for the verdict
    QString quitTrouble;         // a refused "QUIT" after a delivered append
    bool changeDirTaken = false; // the folder step was answered with a code below 400
};

// Replies to the append that tell of the data connection rather than of the file: it could not be opened
// (425), it broke (426), or its protection failed (522).
bool DataConnectionReply(int code) {
    return code == 425 || code == 426 || code == 522;
}

// One exchange on a fresh connection, shown command by command.
Attempt Exchange(const Options& options, const ExchangeValues& values, const QString& emptyFile) {
    FtpClient client;
    client.Host = options.host;
    client.Port = options.port;
    client.UserID = options.user;
    client.Password = options.password;
    client.Tls = options.tls.mode;
    client.TlsCaFile = options.tls.caFile;
    client.TlsCaCertificates = options.tls.caCertificates;
    client.DataMode = values.data;
    FtpClient::Timeouts timeouts;
    timeouts.lookupMs = timeouts.connectMs = timeouts.replyMs = timeouts.dataConnectionMs = timeouts.sendMs =
        timeouts.tlsHandshakeMs = options.timeoutMs;
    client.setTimeouts(timeouts);

    Attempt attempt;
    QString verb;          // of the last command sent
    FtpReply lastReply;    // to it
    bool dataSent = false; // the order's bytes went out on the data connection, whole
    bool quitting = false; // the client's "QUIT" after a failure is not the step that failed
    client.OnCommandSent = [&](const QString& line) {
        const QString sent = line.section(' ', 0, 0);
        quitting = sent == "QUIT";
        if (!quitting) {
            verb = sent;
            lastReply = FtpReply();
        }
        Print("-> " + (sent == "PASS" ? QStringLiteral("PASS ********") : line));
    };
    client.OnReplyReceived = [&](const FtpReply& reply) {
        for (const QByteArray& line : reply.lines())
            Print("<- " + FtpReply({line}).text());
        if (quitting)
            return;
        lastReply = reply;
        if (verb == "CWD" && reply.code() < 400)
            attempt.changeDirTaken = true;
    };
    client.OnTransactionStop = [&] {
        dataSent = true;
    };
    client.OnTlsEstablished = [](const QString& connection, const QString& description) {
        Print(QStringLiteral("   TLS on the %1: %2").arg(connection, description));
    };
    client.OnConnect = [&] {
        client.ChangeDir(values.directory);
        AppendOrderFile(client, emptyFile, options.remote);
    };

    std::exception_ptr failure;
    try {
        client.Connect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            client.Disconnect();
        } catch (...) {
            attempt.quitTrouble = Report(std::current_exception()).shown();
            Print("error: " + attempt.quitTrouble);
        }
        attempt.delivered = true;
        return attempt;
    }
    const ErrorReport error = Report(failure);
    Print("error: " + error.shown());
    // The step is that of the last command sent, unless the login never finished.
    const bool refused = error.kind == QLatin1String("refused: ");
    const int code = lastReply.code();
    if (verb == "CWD" && refused) {
        attempt.failedAt = Step::ChangeDir;
    } else if (verb == "PORT" || verb == "EPSV" || verb == "PASV" ||
               (verb == "APPE" && (DataConnectionReply(code) || (!refused && !dataSent)))) {
        // After "APPE" anything but the server's refusal, until the bytes are out, is the data
        // connection's failure: the server's connection that never came (a server that took a "PORT"
        // it cannot reach, without saying so within our bound), a broken one, a failed handshake.
        attempt.failedAt = Step::DataConnection;
    } else {
        attempt.failedAt = Step::Other;
    }
    // Judged by the error's own text where no command was refused: the kind's words ("socket or TLS")
    // say nothing about TLS. A data connection that failed after "APPE" is the data port step's affair.
    const QString step = attempt.failedAt != Step::DataConnection ? verb
                         : values.data == FtpDataMode::Active     ? QStringLiteral("PORT")
                                                                  : QStringLiteral("EPSV");
    QString advice = refused ? Advice(step, lastReply.text(), values.directory) : TlsAdvice(error.text);
    if (advice.isEmpty() && attempt.failedAt == Step::DataConnection)
        advice = Advice(step, QString(), values.directory);
    attempt.advice = advice;
    return attempt;
}

int Check(const Options& options) {
    QTemporaryDir folder;
    QFile empty(folder.filePath(QString::fromLatin1(OrderFileName)));
    if (!folder.isValid() || !empty.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "check_server: cannot make the empty order file\n");
        return 2;
    }
    empty.close();

    Print(QStringLiteral("check_server: %1 port %2, account %3, TLS %4, %5, order file %6")
              .arg(options.host)
              .arg(options.port)
              .arg(options.user, options.tls.mode == FtpTlsMode::Required ? "required" : "off",
                   Describe(options.checked), options.remote));
    if (options.tls.mode == FtpTlsMode::Required)
        Print(QStringLiteral("   TLS library: %1, %2")
                  .arg(QSslSocket::activeBackend(), QSslSocket::sslLibraryVersionString()));
    const Attempt first = Exchange(options, options.checked, empty.fileName());
    if (first.delivered) {
        if (options.checked.data == FtpDataMode::Active)
            Print(QStringLiteral("note: the server reached this computer for the data; customers behind a "
                                 "home router cannot take its connection (run with --data passive to check "
                                 "passive data connections)"));
        QString verdict = QStringLiteral("verdict: orders would arrive: the server took the append to %1")
                              .arg(options.remote);
        if (!first.quitTrouble.isEmpty())
            verdict += QStringLiteral(" (it then refused \"QUIT\", which loses nothing)");
        if (options.checked != options.build)
            verdict += "; " + BuildLine(options.checked);
        Print(verdict);
        return 0;
    }

    // The other values, each on a fresh connection and with an empty append as well.
    ExchangeValues values = options.checked;
    Attempt latest = first;
    QStringList tried;
    const auto again = [&](const ExchangeValues& candidate, const QString& what) {
        Print(QStringLiteral("\n== Again on a fresh connection with %1 (diagnosis only, an empty append)")
                  .arg(what));
        tried.append(what);
        return Exchange(options, candidate, empty.fileName());
    };
    if (first.failedAt == Step::ChangeDir) {
        bool passed = false;
        for (const QString& candidate : {QString(), QStringLiteral("."), QStringLiteral("/")}) {
            if (candidate == options.checked.directory)
                continue;
            const Attempt attempt =
                again({values.data, candidate}, QStringLiteral("\"CWD %1\"").arg(candidate));
            // Only a server that took the folder step says that this value works: a login refused
            // or a connection lost on the way says nothing about it.
            if (attempt.changeDirTaken) {
                values.directory = candidate;
                latest = attempt;
                passed = true;
                break;
            }
        }
        if (!passed) {
            Print(QStringLiteral("verdict: ORDERS WOULD NOT ARRIVE: %1; the server refuses %2 as well: ask "
                                 "for the folder that holds the folder named after the web host and build "
                                 "with -DVENDOR_FTP_DIRECTORY=<that folder>")
                      .arg(first.advice, tried.join(QStringLiteral(", "))));
            return 1;
        }
    }
    if (latest.failedAt == Step::DataConnection) {
        const FtpDataMode other =
            values.data == FtpDataMode::Active ? FtpDataMode::Passive : FtpDataMode::Active;
        const Attempt attempt =
            again({other, values.directory}, QStringLiteral("%1 data connections").arg(DataName(other)));
        if (attempt.delivered || attempt.failedAt != Step::DataConnection) {
            values.data = other;
            latest = attempt;
        }
    }
    if (latest.delivered) {
        Print(QStringLiteral("verdict: ORDERS WOULD NOT ARRIVE with %1: %2; they would with %3: %4")
                  .arg(Describe(options.checked), first.advice, Describe(values), BuildLine(values)));
        return 1;
    }
    QString verdict = QStringLiteral("verdict: ORDERS WOULD NOT ARRIVE");
    if (!first.advice.isEmpty())
        verdict += ": " + first.advice;
    if (!tried.isEmpty() && latest.advice != first.advice)
        verdict += QStringLiteral("; with %1 it went further, but %2").arg(Describe(values), latest.advice);
    else if (!tried.isEmpty())
        verdict += QStringLiteral("; %1 did not help").arg(tried.join(QStringLiteral(", ")));
    Print(verdict);
    return 1;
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
