// One order with FTP over TLS against the same order in clear text, on the same local pyftpdlib that
// accepts both (certificates made on the fly), and a larger file both ways. Prints medians and ratios;
// asserts nothing.
//
// ftp_tls_bench [--runs N] [--large-mib N]
#include "BenchFigures.h"
#include "BenchFile.h"
#include "PyFtpServer.h"
#include "TestPki.h"

#include "ftp/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

const QString User = QStringLiteral("1234567@localhost");
const QString Password = QStringLiteral("demo2026");

// One order as the program sends it; the seconds from connect to the end of the disconnect.
double OrderOnce(quint16 port, FtpTlsMode tls, const QList<QSslCertificate>& authority, const QString& local,
                 const QString& remote) {
    FtpClient client;
    client.Host = QStringLiteral("localhost");
    client.Port = port;
    client.UserID = User;
    client.Password = Password;
    client.Tls = tls;
    client.TlsCaCertificates = authority;
    client.OnConnect = [&] {
        client.ChangeDir(QString());
        client.Mode(MODE_BYTE);
        client.Allocate(LocalFileSize(local));
        client.UploadAppend(local, remote);
    };
    QElapsedTimer timer;
    timer.start();
    client.Connect();
    client.Disconnect();
    return timer.nsecsElapsed() / 1e9;
}

int Run(int runs, qint64 largeMiB) {
    const TestPki& pki = TestPki::instance();
    if (!pki.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(pki.failure));
        return 1;
    }
    const QList<QSslCertificate>& authority = pki.authority;
    PyFtpServer server(QStringLiteral(FTP_SERVER_SCRIPT), User, Password,
                       {"--tls-cert", pki.localhost.certificateFile, "--tls-key", pki.localhost.keyFile,
                        "--tls", "optional"});
    if (!server.failure().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
        return 1;
    }
    // An order record is about 500 bytes.
    QTemporaryDir dir;
    const QString order = dir.filePath("order.txt");
    const QString large = dir.filePath("large.bin");
    if (!WriteBenchFile(order, 512) || !WriteBenchFile(large, largeMiB * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the local files\n");
        return 1;
    }

    std::printf("pyftpdlib with optional TLS on 127.0.0.1:%u; %d orders of 512 bytes each way, alternating\n",
                server.port(), runs);
    std::vector<double> clear, tls;
    for (int i = 0; i < runs; ++i) {
        clear.push_back(OrderOnce(server.port(), FtpTlsMode::Off, authority, order, "localhost/clear.txt"));
        tls.push_back(OrderOnce(server.port(), FtpTlsMode::Required, authority, order, "localhost/tls.txt"));
    }
    const double clearMedian = Median(clear), tlsMedian = Median(tls);
    std::printf("%-28s clear %8.2f ms   TLS %8.2f ms   TLS/clear %.2f\n", "one order, median",
                clearMedian * 1000, tlsMedian * 1000, tlsMedian / clearMedian);
    std::printf("%-28s clear %8.2f ms   TLS %8.2f ms\n", "one order, slowest",
                *std::max_element(clear.begin(), clear.end()) * 1000,
                *std::max_element(tls.begin(), tls.end()) * 1000);

    const double clearLarge =
        OrderOnce(server.port(), FtpTlsMode::Off, authority, large, "localhost/large_clear.bin");
    const double tlsLarge =
        OrderOnce(server.port(), FtpTlsMode::Required, authority, large, "localhost/large_tls.bin");
    std::printf("%-28s clear %8.1f MiB/s TLS %8.1f MiB/s TLS/clear time %.2f\n",
                qPrintable(QStringLiteral("%1 MiB append").arg(largeMiB)), largeMiB / clearLarge,
                largeMiB / tlsLarge, tlsLarge / clearLarge);
    const qint64 expected = static_cast<qint64>(runs) * 512;
    std::printf("%-28s clear %lld bytes   TLS %lld bytes   (expected %lld each)\n", "remote order files",
                static_cast<long long>(QFile(server.pathOf("localhost/clear.txt")).size()),
                static_cast<long long>(QFile(server.pathOf("localhost/tls.txt")).size()),
                static_cast<long long>(expected));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 30;
    qint64 largeMiB = 64;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--runs")
            runs = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == "--large-mib")
            largeMiB = std::max<qint64>(1, arguments[i + 1].toLongLong());
    }
    try {
        return Run(runs, largeMiB);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
