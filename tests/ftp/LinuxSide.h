#pragma once

#include <QDir>
#include <QString>

// The Linux programs that the tests start (openssl for the certificates, the FTP servers) stay Linux
// programs when the test itself is a Windows program under Wine: Wine starts a Linux program by its real
// file, and shows the Linux root as drive Z:. These name files so that both sides find them.

// A QTemporaryDir template for a folder that the Linux programs reach too.
inline QString LinuxReachableTemplate(const QString& name) {
#ifdef _WIN32
    return QStringLiteral("Z:/tmp/") + name + QStringLiteral("-XXXXXX");
#else
    return QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX");
#endif
}

// The path by which a Linux program knows a file in such a folder.
inline QString LinuxPath(const QString& path) {
#ifdef _WIN32
    return path.startsWith(QLatin1String("Z:"), Qt::CaseInsensitive) ? path.mid(2) : path;
#else
    return path;
#endif
}

// A Linux program by its Linux path, as this program starts it.
inline QString LinuxProgram(const QString& path) {
#ifdef _WIN32
    return QStringLiteral("Z:") + path;
#else
    return path;
#endif
}
