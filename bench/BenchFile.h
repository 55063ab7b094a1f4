#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>

// A file of `size` bytes in a fixed pattern that holds every byte value, for the appends to move.
inline bool WriteBenchFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    return file.error() == QFileDevice::NoError;
}
