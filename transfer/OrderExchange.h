#pragma once

#include "ftp/FtpClient.h"
#include "ftp/FtpTypes.h"

#include <QString>

#include <functional>

// The order's exchange after the login, as the build fixed it and as the transfer form runs it. The tools
// and tests that must send what the program sends (check-server, the concurrent senders) call the same.

// The data connection of the build (VENDOR_FTP_DATA).
FtpDataMode VendorFtpDataMode();
// The argument of the folder step right after the login (VENDOR_FTP_DIRECTORY): "CWD " followed by it.
QString VendorFtpDirectory();

// The order after the folder step: "TYPE L 8", "ALLO" with the local file's size, then the append of the
// local file to remotePath. beforeAppend, when given, runs right before the append: a test that starts
// many appends at the same moment holds each sender there.
void AppendOrderFile(FtpClient& client, const QString& localFile, const QString& remotePath,
                     const std::function<void()>& beforeAppend = {});
