// One order's FTP exchange, ours against libcurl in the same process, on the same local pyftpdlib server
// (tools/ftp_server.py on 127.0.0.1), appending the same local file to the same remote path. The two run
// alternately; medians of wall time and of process CPU, and their ratios, are printed. Then a large file
// the same way (throughput and peak resident memory), and the CPU our client spends while it waits on a
// server that never answers. Prints figures; asserts nothing.
//
// ftp_bench [--small-rounds N] [--large-rounds N] [--large-mib N] [--callgrind]
//   --callgrind  instead counts the instructions of one 1 KiB exchange of each (after a warm-up one) by
//                running this program under valgrind --tool=callgrind, collecting only that exchange.
//
// Our client does the program's exchange: USER, PASS, CWD with an empty argument, TYPE L 8, ALLO, PORT,
// APPE, QUIT. libcurl (easy interface, one handle per exchange, active mode through CURLOPT_FTPPORT,
// PORT rather than EPRT, no CWD of its own for the path) is given the same empty CWD and ALLO as quote
// commands, which it sends after its login, where ours come, so it does the same exchange as far as it
// allows; it adds its own PWD and sends TYPE I instead of TYPE L 8, after the PORT: USER, PASS, PWD,
// CWD, ALLO, PORT, TYPE I, APPE, QUIT.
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

// Shown the command lines that a client sends, when the exchanges are to be shown.
using Transcript = std::function<void(const std::string& line)>;

// One order as the program sends it, from the connect to the end of the disconnect.
void OursOnce(quint16 port, const QString& local, const QString& remote, const Transcript& transcript = {}) {
    FtpClient client;
    if (transcript)
        client.OnCommandSent = [&](const QString& line) {
            transcript(line.toStdString());
        };
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = port;
    client.UserID = User;
    client.Password = Password;
    client.OnConnect = [&] {
        client.ChangeDir(QString());
        client.Mode(MODE_BYTE);
        client.Allocate(LocalFileSize(local));
        client.UploadAppend(local, remote);
    };
    client.Connect();
    client.Disconnect();
}

// libcurl's debug callback: the command lines it sends, to the transcript.
int CurlCommandLines(CURL*, curl_infotype type, char* data, std::size_t size, void* transcript) {
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    std::string text(data, size);
    for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
        (*static_cast<const Transcript*>(transcript))(text.substr(0, end));
    return 0;
}

// The same append with libcurl's easy interface; the cleanup sends QUIT and reads its reply.
void CurlOnce(quint16 port, const QString& local, const QString& remote, const Transcript& transcript = {}) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(QFile::encodeName(local).constData(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + local.toStdString());
    const std::string url = QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port).arg(remote).toStdString();
    const std::string user = User.toStdString();
    const std::string password = Password.toStdString();
    CURL* curl = curl_easy_init();
    if (!curl)
        throw std::runtime_error("curl_easy_init failed");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_APPEND, 1L);
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "127.0.0.1");
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
    const qint64 size = QFileInfo(local).size();
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // The empty CWD and the ALLO that the program sends, in the same place: after the login.
    const std::string allocate = "ALLO " + std::to_string(size);
    curl_slist* quote = curl_slist_append(nullptr, "CWD ");
    quote = curl_slist_append(quote, allocate.c_str());
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
    if (transcript) {
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &CurlCommandLines);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    }
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(quote);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("libcurl: ") + curl_easy_strerror(result));
}

qint64 RemoteSize(const PyFtpServer& server, const QString& remote) {
    return QFileInfo(server.pathOf(remote)).size();
}

void SmallExchanges(const PyFtpServer& server, const QString& small, int rounds) {
    // The exchanges that ShowExchanges made were the unmeasured first ones: the first libcurl set-up, the
    // caches.
    std::vector<double> oursWall, oursCpu, curlWall, curlCpu;
    for (int round = 0; round < rounds; ++round) {
        const Cost ours = Timed([&] { OursOnce(server.port(), small, RemoteOrders); });
        const Cost curl = Timed([&] { CurlOnce(server.port(), small, RemoteOrders); });
        oursWall.push_back(ours.wallSeconds * 1e3);
        oursCpu.push_back(ours.cpuSeconds * 1e3);
        curlWall.push_back(curl.wallSeconds * 1e3);
        curlCpu.push_back(curl.cpuSeconds * 1e3);
    }
    std::printf("1 KiB order exchange, connect to QUIT, %d alternated rounds, medians (peer: libcurl):\n",
                rounds);
    PrintRatio("wall", "ms", Median(oursWall), Median(curlWall));
    PrintRatio("process CPU", "ms", Median(oursCpu), Median(curlCpu));
    std::printf("  remote file: %lld bytes (expected %lld)\n",
                static_cast<long long>(RemoteSize(server, RemoteOrders)),
                static_cast<long long>((2 * rounds + 2) * 1024));
}

// The command lines of one exchange of each, the password hidden.
void ShowExchanges(const PyFtpServer& server, const QString& small) {
    for (const bool ours : {true, false}) {
        std::vector<std::string> lines;
        const Transcript record = [&](const std::string& line) {
            lines.push_back(line.rfind("PASS ", 0) == 0 ? "PASS ..." : line);
        };
        if (ours)
            OursOnce(server.port(), small, RemoteOrders, record);
        else
            CurlOnce(server.port(), small, RemoteOrders, record);
        std::printf("  %-8s", ours ? "ours:" : "libcurl:");
        for (std::size_t i = 0; i < lines.size(); ++i)
            std::printf("%s\"%s\"", i ? ", " : "", lines[i].c_str());
        // libcurl sends its QUIT (and reads the reply) at the cleanup, through a handle of its own that our
        // debug callback does not see.
        std::printf("%s (%zu commands)\n", ours ? "" : ", QUIT", lines.size() + (ours ? 0 : 1));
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
                OursOnce(server.port(), large, RemoteLarge);
            else
                CurlOnce(server.port(), large, RemoteLarge);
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
    std::printf("%lld MiB append, %d alternated rounds, medians (peer: libcurl):\n",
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

struct Options {
    int smallRounds = 40;
    int largeRounds = 3;
    qint64 largeMiB = 256;
    bool callgrind = false;
    QString callgrindClient; // set in the child that valgrind runs: "ours" or "curl"
};

// In the child under valgrind: a warm-up exchange, then one with the instructions collected.
void CountedExchange(const PyFtpServer& server, const QString& small, const QString& client) {
    const auto exchange = [&] {
        if (client == QLatin1String("ours"))
            OursOnce(server.port(), small, RemoteOrders);
        else
            CurlOnce(server.port(), small, RemoteOrders);
    };
    exchange();
    CALLGRIND_TOGGLE_COLLECT;
    exchange();
    CALLGRIND_TOGGLE_COLLECT;
}

int CompareInstructions() {
    QTemporaryDir dir;
    double instructions[2] = {0, 0};
    const char* clients[2] = {"ours", "curl"};
    for (int which = 0; which < 2; ++which) {
        const QString profile = dir.filePath(QLatin1String(clients[which]) + QLatin1String(".out"));
        QProcess valgrind;
        valgrind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        valgrind.start(QStringLiteral("valgrind"),
                       {"-q", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + profile,
                        QCoreApplication::applicationFilePath(), "--callgrind-child", clients[which]});
        if (!valgrind.waitForFinished(600000) || valgrind.exitCode() != 0) {
            std::fprintf(stderr, "valgrind did not finish the %s exchange\n", clients[which]);
            return 1;
        }
        instructions[which] = CallgrindInstructions(profile);
    }
    std::printf("1 KiB order exchange, connect to QUIT, one run each under callgrind (peer: libcurl):\n");
    PrintRatio("instructions (thousands)", "k", instructions[0] / 1e3, instructions[1] / 1e3);
    return 0;
}

int Run(const Options& options) {
    if (options.callgrind)
        return CompareInstructions();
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
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Options options;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--small-rounds" && hasValue)
            options.smallRounds = std::max(1, arguments[++i].toInt());
        else if (argument == "--large-rounds" && hasValue)
            options.largeRounds = std::max(0, arguments[++i].toInt());
        else if (argument == "--large-mib" && hasValue)
            options.largeMiB = std::max<qint64>(1, arguments[++i].toLongLong());
        else if (argument == "--callgrind")
            options.callgrind = true;
        else if (argument == "--callgrind-child" && hasValue)
            options.callgrindClient = arguments[++i];
        else {
            std::fprintf(stderr, "usage: ftp_bench [--small-rounds N] [--large-rounds N] [--large-mib N] "
                                 "[--callgrind]\n");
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
