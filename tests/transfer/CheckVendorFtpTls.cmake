# cmake -DTLS=<value> -DCA=<file> -P CheckVendorFtpTls.cmake: runs the configure-time check of the vendor's
# TLS choice alone, so that tests can show which values stop the build.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VendorFtpTls.cmake)
prredazo_check_vendor_ftp_tls("${TLS}" "${CA}")
message(STATUS "accepted: required=${VENDOR_FTP_TLS_REQUIRED} resource=[${VENDOR_FTP_CA_RESOURCE}]")
