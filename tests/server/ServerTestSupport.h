#pragma once

// The FTP tests' own helpers: files, the exchange recorded, what an operation raised.
#include "FtpTestDriver.h"

#include "ftp/FtpClient.h"

#include <QByteArray>
#include <QString>

// One order as the transfer form sends it, with `directory` as the argument of "CWD" (the program sends
// it empty by default): log in, change directory, "TYPE L 8", "ALLO" with the size, the append in the
// client's data mode.
void SendOrder(FtpClient& client, const QString& directory, const QString& localFile,
               const QString& remotePath);

// A real order record as the program writes it (ten lines, code page 1252, CR LF), distinct for each
// number: the customer's name, address, machine identifiers and stamp carry it.
QByteArray OrderRecordBytes(int number);
