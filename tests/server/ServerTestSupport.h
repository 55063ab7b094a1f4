#pragma once

#include "ftp/FtpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// One order as the transfer form sends it, with `directory` as the argument of "CWD" (the program sends
// it empty by default): log in, change directory, "TYPE L 8", "ALLO" with the size, the append in the
// client's data mode.
void SendOrder(FtpClient& client, const QString& directory, const QString& localFile,
               const QString& remotePath);

// A real order record as the program writes it (ten lines, code page 1252, CR LF), distinct for each
// number: the customer's name, address, machine identifiers and stamp carry it.
QByteArray OrderRecordBytes(int number);

// Records the exchange in the client's callbacks: each command line ("PORT" without its numbers) and
// each reply's code.
void RecordExchange(FtpClient& client, QStringList& exchange);

void WriteFile(const QString& path, const QByteArray& bytes);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray ReadFile(const QString& path);

std::exception_ptr Outcome(const std::function<void()>& operation);
// The text of what an operation raised; empty when it raised nothing.
QString RaisedText(const std::exception_ptr& error);
