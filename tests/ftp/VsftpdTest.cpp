// The client over TLS against vsftpd with ssl_enable=YES and its default require_ssl_reuse=YES, on an
// account that may change directory and append only. vsftpd refuses the empty "CWD " that the order
// sends, so the order itself stops there; a second exchange with "CWD /" shows that the protected data
// connection, which vsftpd accepts only when it resumes the control connection's session, carries an
// order. Skipped where vsftpd is missing or cannot be started (it must run as root). A Windows test
// program under Wine starts the same Linux vsftpd through Linux's bash.
#include "ClosedPort.h"
#include "FtpTestDriver.h"
#include "LinuxSide.h"
#include "TestPki.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpErrors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const QString VsftpdProgram = QStringLiteral("/usr/sbin/vsftpd");

#ifdef _WIN32
// What the Linux test does with system calls, done by bash: the checks, the order folder given to the ftp
// user, vsftpd started and, as Wine holds no handle on a Linux program, stopped once the lifeline file is
// gone. Arguments: the configuration, the order folder, the lifeline.
const QString VsftpdUnderWine =
    QStringLiteral("[ -x %1 ] || { echo 'vsftpd is not installed' >&2; exit 1; }\n"
                   "[ \"$(id -u)\" = 0 ] || { echo 'vsftpd must be started as root' >&2; exit 1; }\n"
                   "chown ftp: \"$2\" || exit 1\n"
                   "%1 \"$1\" & server=$!\n"
                   "while [ -e \"$3\" ] && kill -0 $server 2>/dev/null; do sleep 0.2; done\n"
                   "kill $server 2>/dev/null\n"
                   "wait\n")
        .arg(VsftpdProgram);
#endif

// vsftpd in the foreground on a loopback port, with its anonymous account as the vendor's account;
// data connections in active mode only, or in passive mode too.
class Vsftpd {
public:
    explicit Vsftpd(bool passive = false) {
        const TestPki& pki = TestPki::instance();
        if (!pki.failure.isEmpty()) {
            m_skip = pki.failure;
            return;
        }
#ifndef _WIN32
        if (!QFile::exists(VsftpdProgram)) {
            m_skip = QStringLiteral("vsftpd is not installed");
            return;
        }
        if (geteuid() != 0) {
            m_skip = QStringLiteral("vsftpd must be started as root");
            return;
        }
        const passwd* const ftp = getpwnam("ftp");
        if (!ftp) {
            m_skip = QStringLiteral("there is no user \"ftp\" for vsftpd's anonymous account");
            return;
        }
#endif
        // The account's root may not be writable by it; the order folder is.
        const QString root = m_dir.filePath("root");
        QDir().mkpath(root + "/localhost");
        QDir().mkpath(m_dir.filePath("empty"));
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
#ifndef _WIN32
        if (chown(QFile::encodeName(root + "/localhost").constData(), ftp->pw_uid, ftp->pw_gid) != 0) {
            m_skip = QStringLiteral("cannot give the order folder to the ftp user");
            return;
        }
#endif
        m_port = ClosedPort();
        QFile config(m_dir.filePath("vsftpd.conf"));
        if (!config.open(QIODevice::WriteOnly)) {
            m_skip = QStringLiteral("cannot write vsftpd.conf");
            return;
        }
        config.write(QStringLiteral("listen=YES\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                                    "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
                                    "anon_root=%2\nsecure_chroot_dir=%3\n"
                                    "write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
                                    "cmds_allowed=AUTH,PBSZ,PROT,USER,PASS,CWD,TYPE,ALLO,PORT,%7APPE,QUIT\n"
                                    "pasv_enable=%8\nconnect_from_port_20=NO\n"
                                    "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                                    "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                                    "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
                                    "rsa_cert_file=%4\nrsa_private_key_file=%5\n"
                                    "xferlog_enable=NO\nvsftpd_log_file=%6\nlog_ftp_protocol=YES\n")
                         .arg(m_port)
                         .arg(LinuxPath(root), LinuxPath(m_dir.filePath("empty")),
                              LinuxPath(pki.localhost.certificateFile), LinuxPath(pki.localhost.keyFile),
                              LinuxPath(m_dir.filePath("vsftpd.log")),
                              passive ? QStringLiteral("EPSV,PASV,") : QString(),
                              passive ? QStringLiteral("YES") : QStringLiteral("NO"))
                         .toUtf8());
        config.close();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef _WIN32
        QFile(m_dir.filePath("alive")).open(QIODevice::WriteOnly);
        m_process.start(LinuxProgram(QStringLiteral("/usr/bin/bash")),
                        {"-c", VsftpdUnderWine, "vsftpd", LinuxPath(config.fileName()),
                         LinuxPath(root + "/localhost"), LinuxPath(m_dir.filePath("alive"))});
#else
        m_process.start(VsftpdProgram, {config.fileName()});
#endif
        if (!m_process.waitForStarted(10000)) {
            m_skip = QStringLiteral("vsftpd does not start: ") + m_process.errorString();
            return;
        }
        // Ready once it takes connections; a vsftpd that ends at once cannot run here.
        const bool listening = QTest::qWaitFor(
            [this] {
#ifndef _WIN32
                if (m_process.state() != QProcess::Running)
                    return true;
#endif
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_port);
                return probe.waitForConnected(200);
            },
            10000);
#ifdef _WIN32
        if (!listening)
            m_skip = QStringLiteral("vsftpd did not take connections (its messages are above)");
#else
        if (!listening || m_process.state() != QProcess::Running)
            m_skip =
                QStringLiteral("vsftpd did not take connections (exit code %1)").arg(m_process.exitCode());
#endif
    }

    ~Vsftpd() {
#ifdef _WIN32
        // bash stops vsftpd within a fifth of a second of losing the lifeline.
        QFile::remove(m_dir.filePath("alive"));
        m_process.waitForFinished(3000);
        QTest::qWait(300);
#else
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
#endif
    }

    QString skip() const {
        return m_skip;
    }
    quint16 port() const {
        return m_port;
    }
    QString orderFile() const {
        return m_dir.filePath("root/localhost/xLomberkAcq.txt");
    }

private:
    QTemporaryDir m_dir{LinuxReachableTemplate(QStringLiteral("vsftpd"))};
    QProcess m_process;
    quint16 m_port = 0;
    QString m_skip;
};

// The client over TLS with the anonymous account; the exchange as commands and reply codes.
void PrepareForVsftpd(FtpClient& client, quint16 port, NotificationLog& log, QStringList& exchange) {
    PrepareClient(client, port);
    client.UserID = "anonymous";
    client.Password = "orders@example.com";
    client.Tls = FtpTlsMode::Required;
    client.TlsCaCertificates = TestPki::instance().authority;
    log.attach(client);
    RecordExchange(client, exchange);
}

class VsftpdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.skip().isEmpty())
            GTEST_SKIP() << server.skip().toStdString();
        order.useLocalFileIn(dir);
    }

    void Prepare(FtpClient& client, NotificationLog& log, QStringList& exchange) {
        PrepareForVsftpd(client, server.port(), log, exchange);
    }

    Vsftpd server;
    QTemporaryDir dir;
    OrderRun order;
};

TEST_F(VsftpdTest, TheOrderStopsAtTheRefusedEmptyChangeDirectoryAfterATlsLogin) {
    FtpClient client;
    NotificationLog log;
    QStringList exchange;
    Prepare(client, log, exchange);
    order.install(client, log);

    std::exception_ptr error = Outcome([&] { client.Connect(); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), FTPException);
    EXPECT_EQ(ErrorOf(error), "550 Failed to change directory.");
    EXPECT_EQ(exchange,
              (QStringList{"220", "AUTH TLS", "234", "USER anonymous", "331", "PASS orders@example.com",
                           "230", "PBSZ 0", "200", "PROT P", "200", "CWD ", "550", "QUIT", "221"}));
    EXPECT_EQ(log.events, (QStringList{"Connect", "Failure 0", "Disconnect"}));
    EXPECT_FALSE(QFile::exists(server.orderFile()));
}

TEST_F(VsftpdTest, PastTheChangeDirectoryTheDataConnectionMustResumeTheSession) {
    const auto sendWithChangeDir = [this](bool reuseSession) {
        FtpClient client;
        NotificationLog log;
        QStringList exchange;
        Prepare(client, log, exchange);
        client.setTlsSessionReuseForTesting(reuseSession);
        OrderRun run = order;
        run.directory = QStringLiteral("/");
        run.install(client, log);
        const QString error = ErrorOf(Outcome([&] {
            client.Connect();
            client.Disconnect();
        }));
        return error + " | " + exchange.join(' ');
    };

    const QString resumed = sendWithChangeDir(true);
    EXPECT_TRUE(resumed.startsWith("<nothing raised> | ")) << resumed.toStdString();
    EXPECT_TRUE(resumed.contains("APPE localhost/xLomberkAcq.txt 150 226 QUIT 221")) << resumed.toStdString();
    QFile orders(server.orderFile());
    ASSERT_TRUE(orders.open(QIODevice::ReadOnly));
    EXPECT_EQ(orders.readAll(), OrderBytes);
    orders.close();

    const QString fresh = sendWithChangeDir(false);
    EXPECT_TRUE(fresh.contains("522 SSL connection failed: session reuse required")) << fresh.toStdString();
    ASSERT_TRUE(orders.open(QIODevice::ReadOnly));
    EXPECT_EQ(orders.readAll(), OrderBytes) << "nothing more arrived without the resumed session";
}

// Passive mode with a folder step that vsftpd takes: the order arrives whole over TLS, the data connection
// resuming the control connection's session as vsftpd demands.
TEST(VsftpdPassive, OrderArrivesWithTheFolderStepsThatVsftpdTakes) {
    Vsftpd server(true);
    if (!server.skip().isEmpty())
        GTEST_SKIP() << server.skip().toStdString();
    QTemporaryDir dir;
    OrderRun order;
    order.useLocalFileIn(dir);
    ASSERT_FALSE(HasFatalFailure());
    const QString size = QString::number(OrderBytes.size());
    for (const QString& directory : {QStringLiteral("."), QStringLiteral("/")}) {
        FtpClient client;
        NotificationLog log;
        QStringList exchange;
        PrepareForVsftpd(client, server.port(), log, exchange);
        client.DataMode = FtpDataMode::Passive;
        QStringList protectedConnections;
        client.OnTlsEstablished = [&](const QString& connection, const QString&) {
            protectedConnections.append(connection);
        };
        order.directory = directory;
        order.install(client, log);
        EXPECT_EQ(ErrorOf(Outcome([&] {
                      client.Connect();
                      client.Disconnect();
                  })),
                  "<nothing raised>")
            << directory.toStdString();
        EXPECT_EQ(exchange, (QStringList{"220",  "AUTH TLS",
                                         "234",  "USER anonymous",
                                         "331",  "PASS orders@example.com",
                                         "230",  "PBSZ 0",
                                         "200",  "PROT P",
                                         "200",  "CWD " + directory,
                                         "250",  "TYPE L 8",
                                         "200",  "ALLO " + size,
                                         "202",  "EPSV",
                                         "229",  "APPE localhost/xLomberkAcq.txt",
                                         "150",  "226",
                                         "QUIT", "221"}))
            << directory.toStdString();
        EXPECT_EQ(protectedConnections, (QStringList{"control connection", "data connection"}));
        EXPECT_EQ(log.events,
                  (QStringList{"Connect", "Success 0", "Success 14", "Success 14", "TransactionStart",
                               QStringLiteral("PacketSent %1 of %1").arg(size), "TransactionStop",
                               "Success 10", "Disconnect"}))
            << directory.toStdString();
    }
    EXPECT_EQ(ReadFile(server.orderFile()), OrderBytes + OrderBytes);
}

} // namespace
