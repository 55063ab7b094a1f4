// One order over FTP over TLS, ours against libcurl's FTPS in the same process, on the same local vsftpd
// (Debian's, started here on 127.0.0.1 as root) with its default require_ssl_reuse=YES: each protected data
// connection must resume the control connection's TLS session. Certificates are made on the fly; both
// clients trust the same test authority besides the system's (each given its file: ours as the program
// gives it its compiled-in one) and verify the host name "localhost". The two
// run alternately; medians of wall time and of process CPU (the server is another process), and their
// ratios, are printed, with our order in clear text beside them for what TLS costs. Then a large file over
// TLS the same way. Prints figures; asserts nothing.
//
// ftp_tls_bench [--rounds N] [--large-rounds N] [--large-mib N] [--callgrind]
//   --callgrind  instead counts the instructions of one order of each over TLS (after a warm-up one) by
//                running this program under valgrind --tool=callgrind, collecting only that order.
//
// Our client does the program's exchange, but with "CWD /" where the program sends an empty "CWD ", which
// vsftpd refuses: AUTH TLS, the handshake, USER, PASS, PBSZ 0, PROT P, CWD /, TYPE L 8, ALLO, PORT, APPE
// (its data connection a TLS client resuming the session), QUIT. libcurl (easy interface, one handle per
// order, CURLOPT_USE_SSL all, AUTH TLS) is given the same CWD and ALLO as quote commands, which it sends
// after its login and PBSZ and PROT, where ours come; it adds its own PWD and sends TYPE I instead of
// TYPE L 8, after the PASV: one round trip more than ours. It takes the data connection in passive mode
// (PASV: it connects to the server), the one difference of kind: Debian 12's libcurl 7.88.1 does not
// protect a data connection in active mode (it sends the file in clear on it, and the server refuses it),
// a fault of libcurl 7.87 and 7.88 mended in 8.0. (pyftpdlib, the tests' server, resets libcurl's passive
// TLS data connection, which starts its handshake before the APPE; vsftpd takes both.)
#include "BenchClients.h"
#include "BenchCost.h"
#include "BenchFigures.h"
#include "BenchFile.h"
#include "TestPki.h"

#include "ftp/FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <curl/curl.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <optional>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// vsftpd's anonymous account plays the vendor's append-only one.
const QString User = QStringLiteral("anonymous");
const QString Password = QStringLiteral("orders@example.com");
const QString ChangeDirTo = QStringLiteral("/");
const QString RemoteOrders = QStringLiteral("localhost/xLomberkAcq.txt");
const QString RemoteLarge = QStringLiteral("localhost/large.bin");

// vsftpd in the foreground on a loopback port: TLS offered (and, once asked for, on every connection),
// the session resumed on each protected data connection, active and passive mode.
class Vsftpd {
public:
    explicit Vsftpd(const TestPki& pki) {
        const passwd* const ftp = getpwnam("ftp");
        if (geteuid() != 0 || !ftp || !QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
            m_failure = QStringLiteral("vsftpd must be installed and started as root, with a user \"ftp\"");
            return;
        }
        const QString root = m_dir.filePath("root");
        QDir().mkpath(root + "/localhost");
        QDir().mkpath(m_dir.filePath("empty"));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ExeGroup | QFile::ExeOther);
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
        if (chown(QFile::encodeName(root + "/localhost").constData(), ftp->pw_uid, ftp->pw_gid) != 0) {
            m_failure = QStringLiteral("cannot give the order folder to the ftp user");
            return;
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QFile config(m_dir.filePath("vsftpd.conf"));
        if (!config.open(QIODevice::WriteOnly)) {
            m_failure = QStringLiteral("cannot write vsftpd.conf");
            return;
        }
        config.write(
            QStringLiteral("listen=YES\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                           "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
                           "anon_root=%2\nsecure_chroot_dir=%3\n"
                           "write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
                           "pasv_enable=YES\nconnect_from_port_20=NO\n"
                           "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                           "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=NO\n"
                           "force_anon_data_ssl=NO\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
                           "rsa_cert_file=%4\nrsa_private_key_file=%5\nxferlog_enable=NO\n")
                .arg(m_port)
                .arg(root, m_dir.filePath("empty"), pki.localhost.certificateFile, pki.localhost.keyFile)
                .toUtf8());
        config.close();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("/usr/sbin/vsftpd"), {config.fileName()});
        for (int attempt = 0; attempt < 100 && m_process.state() != QProcess::NotRunning; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        m_failure = QStringLiteral("vsftpd did not take connections");
    }
    ~Vsftpd() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    QString pathOf(const QString& remote) const { return m_dir.filePath("root/" + remote); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_failure;
};

// Whom both clients trust for the server's certificate: the test authority given as the vendor's own
// (VENDOR_FTP_CA_FILE; the system's authorities trusted beside it), or the system's authorities alone, the
// test authority added to the system's certificate folder, as for a certificate from a public authority.
struct Trust {
    const char* name;
    // Our client's TlsCaFile, as the program gives it its compiled-in file, and libcurl's CURLOPT_CAINFO;
    // empty: the system's folder alone.
    QString authorityFile;
};

struct Setup {
    const Vsftpd& server;
    Trust trust;
    QString small, large;
};

// One order as the program sends it, from the connect to the end of the disconnect.
void Ours(const Setup& setup, FtpTlsMode tls, const QString& local, const QString& remote,
          const Transcript& transcript = {}) {
    FtpClient client;
    client.Host = QStringLiteral("localhost");
    client.Port = setup.server.port();
    client.UserID = User;
    client.Password = Password;
    client.Tls = tls;
    client.TlsCaFile = setup.trust.authorityFile;
    OursOrder(client, ChangeDirTo, local, remote, transcript);
}

// The same order with libcurl's FTPS.
void Curl(const Setup& setup, const QString& local, const QString& remote,
          const Transcript& transcript = {}) {
    const std::string url =
        QStringLiteral("ftp://localhost:%1/%2").arg(setup.server.port()).arg(remote).toStdString();
    const std::string authority = QFile::encodeName(setup.trust.authorityFile).toStdString();
    // The CWD and the ALLO that ours sends, in the same place: after the login.
    const std::string changeDir = "CWD " + ChangeDirTo.toStdString();
    const std::string allocate = "ALLO " + std::to_string(QFileInfo(local).size());
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> quote(
        curl_slist_append(curl_slist_append(nullptr, changeDir.c_str()), allocate.c_str()),
        &curl_slist_free_all);
    const auto configure = [&](CURL* curl) {
        // libcurl starts the data connection's handshake before it sends the APPE, which vsftpd answers only
        // after it, and then waits on the data connection alone until its next timer, the happy-eyeballs
        // timeout (200 ms by default; the wait follows the value), before it reads the control connection
        // again. With IPv4 alone there is no second address to try; at 1 ms libcurl waits for the server, not
        // for its own timer, and the wall times compare.
        curl_easy_setopt(curl, CURLOPT_HAPPY_EYEBALLS_TIMEOUT_MS, 1L);
        // IPv4 only, as ours, which needs an IPv4 address for its PORT.
        curl_easy_setopt(curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
        // Explicit FTP over TLS on every connection, as ours: AUTH TLS, the certificate checked against the
        // test authority given (the system's authorities, looked up in their folder, trusted beside it) or,
        // without it, against the system's alone, and the host name verified.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (authority.empty()) {
            // The system's authorities alone, looked up in their folder when needed, as ours does.
            curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
        } else {
            curl_easy_setopt(curl, CURLOPT_CAINFO, authority.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(curl, CURLOPT_QUOTE, quote.get());
    };
    CurlAppend(url, User, Password, local, configure, transcript);
}

qint64 RemoteSize(const Vsftpd& server, const QString& remote) {
    return QFileInfo(server.pathOf(remote)).size();
}

// The command lines of one order of each, the password hidden, and what that first order of the process
// cost each client.
void ShowExchanges(const Setup& setup) {
    for (const bool ours : {true, false}) {
        std::vector<std::string> lines;
        const Transcript record = KeepingCommandLines(lines);
        const Cost cost = Timed([&] {
            if (ours)
                Ours(setup, FtpTlsMode::Required, setup.small, RemoteOrders, record);
            else
                Curl(setup, setup.small, RemoteOrders, record);
        });
        PrintCommandLines(ours ? "ours:" : "libcurl:", 8, lines, !ours);
        std::printf("  %-8sthis first order: wall %.3f ms, CPU %.3f ms\n", "", cost.wallSeconds * 1e3,
                    cost.cpuSeconds * 1e3);
    }
}

void SmallOrders(const Setup& setup, int rounds) {
    std::vector<double> oursWall, oursCpu, curlWall, curlCpu, clearWall, clearCpu;
    for (int round = 0; round < rounds; ++round) {
        const Cost ours = Timed([&] { Ours(setup, FtpTlsMode::Required, setup.small, RemoteOrders); });
        const Cost curl = Timed([&] { Curl(setup, setup.small, RemoteOrders); });
        const Cost clear = Timed([&] { Ours(setup, FtpTlsMode::Off, setup.small, RemoteOrders); });
        oursWall.push_back(ours.wallSeconds * 1e3);
        oursCpu.push_back(ours.cpuSeconds * 1e3);
        curlWall.push_back(curl.wallSeconds * 1e3);
        curlCpu.push_back(curl.cpuSeconds * 1e3);
        clearWall.push_back(clear.wallSeconds * 1e3);
        clearCpu.push_back(clear.cpuSeconds * 1e3);
    }
    std::printf("one order of 512 bytes over TLS, connect to QUIT, %d alternated rounds, medians (peer: "
                "libcurl FTPS):\n",
                rounds);
    PrintRatio("wall", "ms", Median(oursWall), Median(curlWall));
    PrintRatio("process CPU", "ms", Median(oursCpu), Median(curlCpu));
    std::printf("  %-30s wall %.3f ms, CPU %.3f ms; ours over TLS / in clear: wall %.2f, CPU %.2f\n",
                "ours in clear text", Median(clearWall), Median(clearCpu),
                Median(oursWall) / Median(clearWall), Median(oursCpu) / Median(clearCpu));
    std::printf("  remote file: %lld bytes (expected %lld)\n",
                static_cast<long long>(RemoteSize(setup.server, RemoteOrders)),
                static_cast<long long>((3 * rounds + 2) * 512));
}

void LargeOrders(const Setup& setup, qint64 largeMiB, int rounds) {
    std::vector<double> oursSeconds, oursCpu, curlSeconds, curlCpu;
    bool sizesRight = true;
    const auto once = [&](bool ours, std::vector<double>& seconds, std::vector<double>& cpu) {
        QFile::remove(setup.server.pathOf(RemoteLarge));
        const Cost cost = Timed([&] {
            if (ours)
                Ours(setup, FtpTlsMode::Required, setup.large, RemoteLarge);
            else
                Curl(setup, setup.large, RemoteLarge);
        });
        seconds.push_back(cost.wallSeconds);
        cpu.push_back(cost.cpuSeconds * 1e3);
        sizesRight = sizesRight && RemoteSize(setup.server, RemoteLarge) == largeMiB * 1024 * 1024;
    };
    for (int round = 0; round < rounds; ++round) {
        once(true, oursSeconds, oursCpu);
        once(false, curlSeconds, curlCpu);
    }
    QFile::remove(setup.server.pathOf(RemoteLarge));
    std::printf("%lld MiB append over TLS, %d alternated rounds, medians (peer: libcurl FTPS):\n",
                static_cast<long long>(largeMiB), rounds);
    PrintRatio("wall", "s", Median(oursSeconds), Median(curlSeconds));
    PrintRatio("process CPU", "ms", Median(oursCpu), Median(curlCpu));
    PrintRatio("throughput", "MiB/s", largeMiB / Median(oursSeconds), largeMiB / Median(curlSeconds));
    std::printf("  remote file sizes %s\n", sizesRight ? "right after every round" : "WRONG");
}

// The system's certificate folder with the test authority added, seen by this process alone: a mount
// namespace of its own (made once, as root) in which a copy of the folder is laid over the real one.
class SystemFolderWithTestAuthority {
public:
    explicit SystemFolderWithTestAuthority(const TestPki& pki) {
        const QString folder = m_copy.path();
        const QDir system(QStringLiteral("/etc/ssl/certs"));
        for (const QFileInfo& entry : system.entryInfoList({"*.pem"}, QDir::Files)) {
            if (!QFile::link(entry.canonicalFilePath(), folder + '/' + entry.fileName())) {
                m_failure = QStringLiteral("cannot copy the system's certificate folder");
                return;
            }
        }
        QFile::copy(pki.authorityFile, folder + QStringLiteral("/prredazo-bench-authority.pem"));
        QFile bundle(folder + QStringLiteral("/ca-certificates.crt"));
        QFile systemBundle(system.filePath(QStringLiteral("ca-certificates.crt")));
        QFile authority(pki.authorityFile);
        if (!bundle.open(QIODevice::WriteOnly) || !systemBundle.open(QIODevice::ReadOnly) ||
            !authority.open(QIODevice::ReadOnly)) {
            m_failure = QStringLiteral("cannot write the certificate bundle");
            return;
        }
        bundle.write(systemBundle.readAll() + authority.readAll());
        bundle.close();
        QProcess rehash;
        rehash.start(QStringLiteral("openssl"), {"rehash", folder});
        if (!rehash.waitForFinished(60000) || rehash.exitCode() != 0) {
            m_failure = QStringLiteral("openssl rehash failed");
            return;
        }
        static const bool own =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!own ||
            mount(QFile::encodeName(folder).constData(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) != 0) {
            m_failure = QStringLiteral("no mount namespace of its own here (needs root)");
            return;
        }
        m_mounted = true;
    }
    ~SystemFolderWithTestAuthority() {
        if (m_mounted)
            umount2("/etc/ssl/certs", 0);
    }
    QString failure() const { return m_failure; }

private:
    QTemporaryDir m_copy;
    bool m_mounted = false;
    QString m_failure;
};

Trust TrustOf(const QString& name, const TestPki& pki) {
    if (name == QLatin1String("system"))
        return {"the system's authorities alone, the test authority among them", QString()};
    return {"the test authority as the vendor's own, the system's beside it", pki.authorityFile};
}

struct Options {
    int rounds = 40;
    int largeRounds = 3;
    qint64 largeMiB = 64;
    QStringList trusts = {"vendor", "system"};
    bool callgrind = false;
    QString callgrindClient; // set in the child that valgrind runs: "ours" or "curl"
};

// In the child under valgrind: a warm-up order, then one with the instructions collected.
void CountedOrder(const Setup& setup, const QString& client) {
    const auto order = [&] {
        if (client == QLatin1String("ours"))
            Ours(setup, FtpTlsMode::Required, setup.small, RemoteOrders);
        else
            Curl(setup, setup.small, RemoteOrders);
    };
    order();
    CALLGRIND_TOGGLE_COLLECT;
    order();
    CALLGRIND_TOGGLE_COLLECT;
}

int CompareInstructions(const QString& trust) {
    QTemporaryDir dir;
    double instructions[2] = {0, 0};
    const char* clients[2] = {"ours", "curl"};
    for (int which = 0; which < 2; ++which) {
        const QString profile = dir.filePath(trust + '-' + QLatin1String(clients[which]) + ".out");
        QProcess valgrind;
        valgrind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        valgrind.start(QStringLiteral("valgrind"),
                       {"-q", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + profile,
                        QCoreApplication::applicationFilePath(), "--trust", trust, "--callgrind-child",
                        clients[which]});
        if (!valgrind.waitForFinished(600000) || valgrind.exitCode() != 0) {
            std::fprintf(stderr, "valgrind did not finish the %s order\n", clients[which]);
            return 1;
        }
        instructions[which] = CallgrindInstructions(profile);
    }
    dir.setAutoRemove(false);
    std::printf("one order over TLS, connect to QUIT, one run each under callgrind (peer: libcurl FTPS), "
                "trusting %s; profiles in %s:\n",
                TrustOf(trust, TestPki::instance()).name, qPrintable(dir.path()));
    PrintRatio("instructions (thousands)", "k", instructions[0] / 1e3, instructions[1] / 1e3);
    return 0;
}

int Run(const Options& options) {
    const TestPki& pki = TestPki::instance();
    if (!pki.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(pki.failure));
        return 1;
    }
    if (options.callgrind && options.callgrindClient.isEmpty()) {
        int status = 0;
        for (const QString& trust : options.trusts)
            status |= CompareInstructions(trust);
        return status;
    }
    const Vsftpd server(pki);
    if (!server.failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
        return 1;
    }
    QTemporaryDir dir;
    const QString small = dir.filePath("xLomberkAcq.txt");
    const QString large = dir.filePath("large.bin");
    // An order record is about 500 bytes.
    if (!WriteBenchFile(small, 512) ||
        (options.largeRounds > 0 && !WriteBenchFile(large, options.largeMiB * 1024 * 1024))) {
        std::fprintf(stderr, "cannot write the local files\n");
        return 1;
    }
    if (options.callgrindClient.isEmpty())
        std::printf("vsftpd on 127.0.0.1:%u, require_ssl_reuse=YES; ours on %s (%s); %s\n", server.port(),
                    qPrintable(QSslSocket::activeBackend()),
                    qPrintable(QSslSocket::sslLibraryVersionString()), curl_version());
    for (const QString& trustName : options.trusts) {
        std::optional<SystemFolderWithTestAuthority> folder;
        if (trustName == QLatin1String("system")) {
            folder.emplace(pki);
            if (!folder->failure().isEmpty()) {
                std::printf("\nnot measured with the system's authorities alone: %s\n",
                            qPrintable(folder->failure()));
                continue;
            }
        }
        const Setup setup{server, TrustOf(trustName, pki), small, large};
        QFile::remove(server.pathOf(RemoteOrders));
        if (!options.callgrindClient.isEmpty()) {
            CountedOrder(setup, options.callgrindClient);
            return 0;
        }
        std::printf("\nTrusting %s. The commands each client sends:\n", setup.trust.name);
        ShowExchanges(setup);
        SmallOrders(setup, options.rounds);
        if (options.largeRounds > 0)
            LargeOrders(setup, options.largeMiB, options.largeRounds);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Options options;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--rounds" && hasValue)
            options.rounds = std::max(1, arguments[++i].toInt());
        else if (argument == "--large-rounds" && hasValue)
            options.largeRounds = std::max(0, arguments[++i].toInt());
        else if (argument == "--large-mib" && hasValue)
            options.largeMiB = std::max<qint64>(1, arguments[++i].toLongLong());
        else if (argument == "--trust" && hasValue &&
                 QStringList({"vendor", "system"}).contains(arguments[i + 1]))
            options.trusts = {arguments[++i]};
        else if (argument == "--callgrind")
            options.callgrind = true;
        else if (argument == "--callgrind-child" && hasValue)
            options.callgrindClient = arguments[++i];
        else {
            std::fprintf(stderr, "usage: ftp_tls_bench [--rounds N] [--large-rounds N] [--large-mib N] "
                                 "[--trust vendor|system] [--callgrind]\n");
            return 2;
        }
    }
    int status = 1;
    try {
        status = Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    curl_global_cleanup();
    return status;
}
