// A TLS build's vendor choice, read back as the program reads it: this test program is compiled with its
// own generated vendor header (VENDOR_FTP_TLS=required) and an authority compiled in as a resource.
#include "transfer/VendorFtpTls.h"

#include <gtest/gtest.h>

namespace {

TEST(VendorFtpTlsBuild, RequiredWithTheCompiledInAuthority) {
    const VendorFtpTls tls = VendorFtpTlsSettings();
    EXPECT_EQ(tls.mode, FtpTlsMode::Required);
    ASSERT_EQ(tls.caCertificates.size(), 1);
    EXPECT_EQ(tls.caCertificates.first().subjectInfo(QSslCertificate::CommonName),
              QStringList{"PrRedAzo example vendor authority"});
}

} // namespace
