# cmake -DDATA=<value> -DTLS=<value> -DDIRECTORY=<value> -P CheckVendorFtpExchange.cmake: runs the
# configure-time checks of the vendor's data connection and folder step alone, so that tests can show which
# values stop the build and which warn.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VendorFtpExchange.cmake)
prredazo_check_vendor_ftp_data("${DATA}" "${TLS}")
prredazo_check_vendor_ftp_directory("${DIRECTORY}")
message(STATUS "accepted: passive=${VENDOR_FTP_PASSIVE} directory=[${VENDOR_FTP_DIRECTORY_LITERAL}]")
