// A TLS build's vendor choice, read back as the program reads it: this test program is compiled with its
// own generated vendor header (VENDOR_FTP_TLS=required, VENDOR_FTP_DATA=passive and a folder whose name
// needs escaping) and an authority compiled in as a resource.
#include "transfer/VendorFtpTls.h"

#include "ftp/FtpTls.h"

#include "VendorConfig.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(VendorFtpTlsBuild, RequiredWithTheCompiledInAuthority) {
    const VendorFtpTls tls = VendorFtpTlsSettings();
    EXPECT_EQ(tls.mode, FtpTlsMode::Required);
    ASSERT_EQ(tls.caCertificates.size(), 1);
    EXPECT_EQ(tls.caCertificates.first().subjectInfo(QSslCertificate::CommonName),
              QStringList{"PrRedAzo example vendor authority"});
    // The client is handed the compiled-in file itself, which Qt reads as a file.
    EXPECT_EQ(tls.caFile, QString::fromUtf8(vendor::FtpCaResource));
    EXPECT_TRUE(
        ftptls::ClientConfiguration({}, tls.caFile).caCertificates().contains(tls.caCertificates.first()));
}

TEST(VendorFtpExchangeBuild, PassiveWithTheFolderAsTheVendorWroteIt) {
    EXPECT_TRUE(vendor::FtpPassive);
    EXPECT_EQ(QString::fromUtf8(vendor::FtpDirectory),
              QString::fromUtf8("Ordini \"2024\" \\ caf\u00e9 \u20ac"));
}

} // namespace
