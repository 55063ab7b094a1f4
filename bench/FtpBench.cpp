// One order's FTP exchange, ours against libcurl in the same process, on the same local pyftpdlib server
// (tools/ftp_server.py on 127.0.0.1), appending the same local file to the same remote folder, with active
// data connections and with passive ones. The four run alternately; medians of wall time and of process
// CPU, and their ratios, are printed. Then a large file the same way in active mode (throughput and peak
// resident memory), and the CPU our client spends while it waits on a server that never answers. Prints
// figures; asserts nothing.
//
// ftp_bench [--small-rounds N] [--first-rounds N] [--large-rounds N] [--large-mib N] [--callgrind]
//   --first-rounds  the first exchange of a fresh process, each client in its own child process, as
//                   the program makes its one order (default 20 rounds; 0 leaves it out)
//   --callgrind  instead counts the instructions of one 1 KiB exchange of each (after a warm-up one) by
//                running this program under valgrind --tool=callgrind, collecting only that exchange;
//                --callgrind-keep DIR keeps the profiles there (callgrind.ours-active.out, ...).
//
// Our client does the program's exchange: USER, PASS, CWD with an empty argument, TYPE L 8, ALLO, PORT or
// EPSV, APPE, QUIT. libcurl (easy interface, one handle per exchange) does its own, with nothing added:
// USER, PASS, PWD, CWD into the folder, PORT (CURLOPT_FTPPORT, EPRT off) or EPSV (CURLOPT_FTP_USE_EPSV),
// TYPE I, APPE, QUIT. Both take eight round trips.
#include "BenchClients.h"
#include "BenchCost.h"
#include "BenchFigures.h"
#include "BenchFile.h"
#include "PyFtpServer.h"

#include "ftp/FtpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString User = QStringLiteral("1234567@localhost");
const QString Password = QStringLiteral("demo2026");
const QString RemoteOrders = QStringLiteral("localhost/xLomberkAcq.txt");
const QString RemoteLarge = QStringLiteral("localhost/large.bin");

// A line of /proc/self/status in KiB: VmHWM, the peak resident memory since the last ResetPeakResident(),
// or VmRSS, the resident memory now.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One order as the program sends it, from the connect to the end of the disconnect.
void OursOnce(quint16 port, FtpDataMode mode, const QString& local, const QString& remote,
              const Transcript& transcript = {}) {
    FtpClient client;
    client.DataMode = mode;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = port;
    client.UserID = User;
    client.Password = Password;
    OursOrder(client, QString(), local, remote, transcript);
}

// The same append with libcurl's easy interface and its own exchange.
void CurlOnce(quint16 port, FtpDataMode mode, const QString& local, const QString& remote,
              const Transcript& transcript = {}) {
    const std::string url = QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port).arg(remote).toStdString();
    CurlAppend(
        url, User, Password, local,
        [mode](CURL* curl) {
            if (mode == FtpDataMode::Active) {
                curl_easy_setopt(curl, CURLOPT_FTPPORT, "127.0.0.1");
                curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
            } else {
                curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
            }
        },
        transcript);
}

// One of the four exchanges measured.
struct Client {
    const char* name;
    bool ours;
    FtpDataMode mode;
};
constexpr Client Clients[] = {{"ours-active", true, FtpDataMode::Active},
                              {"curl-active", false, FtpDataMode::Active},
                              {"ours-passive", true, FtpDataMode::Passive},
                              {"curl-passive", false, FtpDataMode::Passive}};

void Once(const Client& client, quint16 port, const QString& local, const QString& remote,
          const Transcript& transcript = {}) {
    if (client.ours)
        OursOnce(port, client.mode, local, remote, transcript);
    else
        CurlOnce(port, client.mode, local, remote, transcript);
}

qint64 RemoteSize(const PyFtpServer& server, const QString& remote) {
    return QFileInfo(server.pathOf(remote)).size();
}

void SmallExchanges(const PyFtpServer& server, const QString& small, int rounds) {
    // The exchanges that ShowExchanges made were the unmeasured first ones: the first libcurl set-up, the
    // caches.
    std::vector<double> wall[4], cpu[4];
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 4; ++which) {
            const Cost cost = Timed([&] { Once(Clients[which], server.port(), small, RemoteOrders); });
            wall[which].push_back(cost.wallSeconds * 1e3);
            cpu[which].push_back(cost.cpuSeconds * 1e3);
        }
    }
    std::printf("1 KiB order exchange, connect to QUIT, %d alternated rounds, medians:\n", rounds);
    for (const FtpDataMode mode : {FtpDataMode::Active, FtpDataMode::Passive}) {
        const int ours = mode == FtpDataMode::Active ? 0 : 2;
        std::printf(" %s data connections (peer: libcurl):\n",
                    mode == FtpDataMode::Active ? "active" : "passive");
        PrintRatio("wall", "ms", Median(wall[ours]), Median(wall[ours + 1]));
        PrintRatio("process CPU", "ms", Median(cpu[ours]), Median(cpu[ours + 1]));
    }
    std::printf(" ours, passive against active (peer: ours, active):\n");
    PrintRatio("wall", "ms", Median(wall[2]), Median(wall[0]));
    PrintRatio("process CPU", "ms", Median(cpu[2]), Median(cpu[0]));
    std::printf("  remote file: %lld bytes (expected %lld)\n",
                static_cast<long long>(RemoteSize(server, RemoteOrders)),
                static_cast<long long>((4 * rounds + 4) * 1024));
}

// The command lines of one exchange of each, the password hidden.
void ShowExchanges(const PyFtpServer& server, const QString& small) {
    for (const Client& client : Clients) {
        std::vector<std::string> lines;
        Once(client, server.port(), small, RemoteOrders, KeepingCommandLines(lines));
        PrintCommandLines((std::string(client.name) + ":").c_str(), 13, lines, !client.ours);
    }
}

void LargeExchanges(const PyFtpServer& server, const QString& large, qint64 largeMiB, int rounds) {
    std::vector<double> oursSeconds, oursCpu, curlSeconds, curlCpu;
    long oursPeak = 0, curlPeak = 0;
    bool sizesRight = true;
    const auto once = [&](bool ours, std::vector<double>& seconds, std::vector<double>& cpu, long& peak) {
        QFile::remove(server.pathOf(RemoteLarge));
        ResetPeakResident();
        const long start = StatusKiB("VmRSS");
        const Cost cost = Timed([&] {
            if (ours)
                OursOnce(server.port(), FtpDataMode::Active, large, RemoteLarge);
            else
                CurlOnce(server.port(), FtpDataMode::Active, large, RemoteLarge);
        });
        peak = std::max(peak, StatusKiB("VmHWM") - start);
        seconds.push_back(cost.wallSeconds);
        cpu.push_back(cost.cpuSeconds * 1e3);
        sizesRight = sizesRight && RemoteSize(server, RemoteLarge) == largeMiB * 1024 * 1024;
    };
    for (int round = 0; round < rounds; ++round) {
        once(true, oursSeconds, oursCpu, oursPeak);
        once(false, curlSeconds, curlCpu, curlPeak);
    }
    QFile::remove(server.pathOf(RemoteLarge));
    std::printf("%lld MiB append, active, %d alternated rounds, medians (peer: libcurl):\n",
                static_cast<long long>(largeMiB), rounds);
    PrintRatio("wall", "s", Median(oursSeconds), Median(curlSeconds));
    PrintRatio("process CPU", "ms", Median(oursCpu), Median(curlCpu));
    PrintRatio("throughput", "MiB/s", largeMiB / Median(oursSeconds), largeMiB / Median(curlSeconds));
    const auto [oursFastest, oursSlowest] = Spread(oursSeconds);
    const auto [curlFastest, curlSlowest] = Spread(curlSeconds);
    std::printf("  %-30s ours %.0f to %.0f MiB/s, peer %.0f to %.0f MiB/s\n",
                "throughput, slowest to fastest", largeMiB / oursSlowest, largeMiB / oursFastest,
                largeMiB / curlSlowest, largeMiB / curlFastest);
    PrintRatio("peak memory above the start", "KiB", double(oursPeak), double(curlPeak));
    std::printf("  remote file sizes %s\n", sizesRight ? "right after every round" : "WRONG");
}

void SilentServer() {
    // A server that accepts the connection and never says a word: the client waits out its bound.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            accepted.emplace_back(socket)->setParent(nullptr);
    });
    FtpClient client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = silent.serverPort();
    FtpClient::Timeouts bounds;
    bounds.replyMs = 5000;
    client.setTimeouts(bounds);
    QString outcome;
    const Cost cost = Timed([&] {
        try {
            client.Connect();
        } catch (const std::exception& e) {
            outcome = QString::fromUtf8(e.what());
        }
    });
    std::printf("silent server: %.3f s CPU in %.2f s of waiting (\"%s\")\n", cost.cpuSeconds,
                cost.wallSeconds, qPrintable(outcome));
}

// The first exchange of a process, as the program makes its one order: in a child process of its own
// that does nothing else, so that what the client sets up on first use counts too. libcurl's global
// initialisation (mostly its TLS library's, which a clear-text exchange does not need) comes before the
// measured exchange. The child prints the wall and CPU milliseconds of that exchange.
int FirstExchangeChild(const QString& name, quint16 port, const QString& local) {
    for (const Client& client : Clients) {
        if (name != QLatin1String(client.name))
            continue;
        if (!client.ours)
            curl_global_init(CURL_GLOBAL_DEFAULT);
        const Cost cost = Timed([&] { Once(client, port, local, RemoteOrders); });
        std::printf("%.6f %.6f\n", cost.wallSeconds * 1e3, cost.cpuSeconds * 1e3);
        if (!client.ours)
            curl_global_cleanup();
        return 0;
    }
    return 2;
}

void FirstExchanges(const PyFtpServer& server, const QString& small, int rounds) {
    std::vector<double> wall[4], cpu[4];
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 4; ++which) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                QCoreApplication::applicationFilePath(),
                {"--first-child", QLatin1String(Clients[which].name), QString::number(server.port()), small});
            if (!child.waitForFinished(60000) || child.exitCode() != 0)
                throw std::runtime_error(std::string("the first exchange of ") + Clients[which].name +
                                         " did not finish");
            const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
            wall[which].push_back(figures.value(0).toDouble());
            cpu[which].push_back(figures.value(1).toDouble());
        }
    }
    std::printf("1 KiB order exchange, the first in a fresh process, %d alternated rounds, medians:\n",
                rounds);
    for (const int ours : {0, 2}) {
        std::printf(" %s data connections (peer: libcurl, after its global initialisation):\n",
                    ours == 0 ? "active" : "passive");
        PrintRatio("wall", "ms", Median(wall[ours]), Median(wall[ours + 1]));
        PrintRatio("process CPU", "ms", Median(cpu[ours]), Median(cpu[ours + 1]));
    }
}

struct Options {
    int smallRounds = 40;
    int firstRounds = 20;
    int largeRounds = 3;
    qint64 largeMiB = 256;
    bool callgrind = false;
    QString callgrindKeep;   // a folder for the profiles
    QString callgrindClient; // set in the child that valgrind runs: one of the Clients' names
};

// In the child under valgrind: a warm-up exchange, then one with the instructions collected.
void CountedExchange(const PyFtpServer& server, const QString& small, const QString& name) {
    for (const Client& client : Clients) {
        if (name != QLatin1String(client.name))
            continue;
        Once(client, server.port(), small, RemoteOrders);
        CALLGRIND_TOGGLE_COLLECT;
        Once(client, server.port(), small, RemoteOrders);
        CALLGRIND_TOGGLE_COLLECT;
    }
}

// Keeps each profile as callgrind.<client>.out in `keep` when it is given, for callgrind_annotate.
int CompareInstructions(const QString& keep) {
    QTemporaryDir dir;
    double instructions[4] = {0, 0, 0, 0};
    for (int which = 0; which < 4; ++which) {
        const QString name = QLatin1String(Clients[which].name);
        const QString profile =
            (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/callgrind.%1.out").arg(name);
        QProcess valgrind;
        valgrind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        valgrind.start(QStringLiteral("valgrind"),
                       {"-q", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + profile,
                        QCoreApplication::applicationFilePath(), "--callgrind-child", name});
        if (!valgrind.waitForFinished(600000) || valgrind.exitCode() != 0) {
            std::fprintf(stderr, "valgrind did not finish the %s exchange\n", qPrintable(name));
            return 1;
        }
        instructions[which] = CallgrindInstructions(profile);
    }
    std::printf("1 KiB order exchange, connect to QUIT, one run each under callgrind (peer: libcurl):\n");
    PrintRatio("active, instructions", "k", instructions[0] / 1e3, instructions[1] / 1e3);
    PrintRatio("passive, instructions", "k", instructions[2] / 1e3, instructions[3] / 1e3);
    return 0;
}

int Run(const Options& options) {
    if (options.callgrind)
        return CompareInstructions(options.callgrindKeep);
    PyFtpServer server(QStringLiteral(FTP_SERVER_SCRIPT), User, Password);
    if (!server.failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
        return 1;
    }
    QTemporaryDir dir;
    const QString small = dir.filePath("xLomberkAcq.txt");
    const QString large = dir.filePath("large.bin");
    if (!WriteBenchFile(small, 1024)) {
        std::fprintf(stderr, "cannot write the local files\n");
        return 1;
    }
    if (!options.callgrindClient.isEmpty()) {
        CountedExchange(server, small, options.callgrindClient);
        return 0;
    }
    std::printf("pyftpdlib on 127.0.0.1:%u, %s\n", server.port(), curl_version());
    std::printf("The commands each client sends:\n");
    ShowExchanges(server, small);
    SmallExchanges(server, small, options.smallRounds);
    if (options.firstRounds > 0)
        FirstExchanges(server, small, options.firstRounds);
    if (options.largeRounds > 0) {
        if (!WriteBenchFile(large, options.largeMiB * 1024 * 1024)) {
            std::fprintf(stderr, "cannot write the local files\n");
            return 1;
        }
        LargeExchanges(server, large, options.largeMiB, options.largeRounds);
        QFile::remove(large);
    }
    SilentServer();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments[1] == "--first-child")
        return FirstExchangeChild(arguments[2], static_cast<quint16>(arguments[3].toUInt()), arguments[4]);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--small-rounds" && hasValue)
            options.smallRounds = std::max(1, arguments[++i].toInt());
        else if (argument == "--first-rounds" && hasValue)
            options.firstRounds = std::max(0, arguments[++i].toInt());
        else if (argument == "--large-rounds" && hasValue)
            options.largeRounds = std::max(0, arguments[++i].toInt());
        else if (argument == "--large-mib" && hasValue)
            options.largeMiB = std::max<qint64>(1, arguments[++i].toLongLong());
        else if (argument == "--callgrind")
            options.callgrind = true;
        else if (argument == "--callgrind-keep" && hasValue)
            options.callgrindKeep = arguments[++i];
        else if (argument == "--callgrind-child" && hasValue)
            options.callgrindClient = arguments[++i];
        else {
            std::fprintf(stderr, "usage: ftp_bench [--small-rounds N] [--first-rounds N] [--large-rounds N] "
                                 "[--large-mib N] [--callgrind [--callgrind-keep DIR]]\n");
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
