// The system's certificate authorities stay trusted beside the vendor's own, however the client is given
// the vendor's: as the program gives them (their file), as a list, or not at all. In a private mount
// namespace of this test program the system's certificate folder holds one test authority ("public")
// and its hash link, as Debian lays the folder out for OpenSSL's look-up on demand; TestPki's authority
// plays the vendor's. Needs root for the namespace; skipped elsewhere.
#include "FtpTestDriver.h"
#include "PyFtpServer.h"
#include "TestPki.h"

#include "ftp/FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Made by main() before any thread exists, which a new mount namespace demands.
bool g_ownMountNamespace = false;

// The "public" authority and its server certificate, the folder that holds it laid over the system's.
class SystemFolder {
public:
    SystemFolder() {
        if (!g_ownMountNamespace) {
            failure = "no mount namespace of its own here (needs root)";
            return;
        }
        const QString folder = m_dir.filePath("certs");
        if (!Run(MAKE_TEST_CERTS_SCRIPT, {m_dir.filePath("public"), "PrRedAzo public test authority"}) ||
            !QDir().mkpath(folder) ||
            !QFile::copy(m_dir.filePath("public/ca.pem"), folder + "/prredazo-public.pem") ||
            !Run("openssl", {"rehash", folder})) {
            failure = "cannot make the system's folder";
            return;
        }
        if (mount(QFile::encodeName(folder).constData(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) != 0)
            failure = "cannot lay the folder over /etc/ssl/certs";
    }
    QString publicFile(const QString& name) const { return m_dir.filePath("public/" + name); }

    std::string failure;

private:
    static bool Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    QTemporaryDir m_dir;
};

enum class Given { Nothing, File, List };

struct TrustCase {
    const char* name;
    bool publicServer; // the server's certificate from the system's authority, else from the vendor's
    Given vendorAuthority;
    bool trusted;
};

void PrintTo(const TrustCase& c, std::ostream* out) {
    *out << c.name;
}

class SystemAuthorityTest : public ::testing::TestWithParam<TrustCase> {
protected:
    static void SetUpTestSuite() { folder = new SystemFolder; }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static SystemFolder* folder;
};

SystemFolder* SystemAuthorityTest::folder = nullptr;

TEST_P(SystemAuthorityTest, OrderArrivesExactlyWhenAnAuthorityVouchesForTheServer) {
    const TrustCase& c = GetParam();
    if (!folder->failure.empty())
        GTEST_SKIP() << folder->failure;
    const TestPki& pki = TestPki::instance();
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    const QString certificate =
        c.publicServer ? folder->publicFile("localhost.pem") : pki.localhost.certificateFile;
    const QString key = c.publicServer ? folder->publicFile("localhost.key") : pki.localhost.keyFile;
    PyFtpServer server(PYFTPD_SCRIPT, "1234567@localhost", "demo2026", PyFtpTlsArguments(certificate, key));
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();

    QTemporaryDir dir;
    FtpClient client;
    NotificationLog log;
    OrderRun order;
    order.useLocalFileIn(dir);
    PrepareOrder(client, server.port(), log, order);
    client.Tls = FtpTlsMode::Required;
    if (c.vendorAuthority == Given::File)
        client.TlsCaFile = pki.authorityFile;
    else if (c.vendorAuthority == Given::List)
        client.TlsCaCertificates = pki.authority;

    const QString error = TypedErrorOf(Outcome([&] {
        client.Connect();
        client.Disconnect();
    }));
    if (c.trusted) {
        EXPECT_EQ(error, "<nothing raised>");
        EXPECT_EQ(ReadFile(server.pathOf("localhost/xLomberkAcq.txt")), OrderBytes);
    } else {
        EXPECT_TRUE(error.startsWith("ESockError: TLS certificate verification failed: "))
            << error.toStdString();
        EXPECT_FALSE(QFile::exists(server.pathOf("localhost/xLomberkAcq.txt")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemAuthorityTest,
    ::testing::Values(TrustCase{"public_server_vendor_authority_file", true, Given::File, true},
                      TrustCase{"public_server_vendor_authority_list", true, Given::List, true},
                      TrustCase{"public_server_no_vendor_authority", true, Given::Nothing, true},
                      TrustCase{"vendor_server_vendor_authority_file", false, Given::File, true},
                      TrustCase{"vendor_server_vendor_authority_list", false, Given::List, true},
                      TrustCase{"vendor_server_no_vendor_authority", false, Given::Nothing, false}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv) {
    // A mount namespace of this program's own, its mounts private, before Qt or anything else starts a
    // thread; the folder is laid over the system's once the test suite starts.
    g_ownMountNamespace = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
