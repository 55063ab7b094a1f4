// The order file on a small disk of its own (a memory file system in a mount namespace of this test
// program), where a second copy of the file does not fit but the file itself does.
#include "order/OrderRecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool privateMounts = false; // set by main when this process has a mount namespace of its own

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A record whose product line makes the order file `size` bytes long or a little more.
QStringList RecordOfSize(int size) {
    OrderRecordFields fields;
    fields.productCode = QString(size, QLatin1Char('p'));
    return BuildOrderRecord(fields);
}

class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!privateMounts)
            GTEST_SKIP() << "needs root to mount a small memory file system in a namespace of its own";
        ASSERT_TRUE(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.path());
        ASSERT_EQ(::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k"), 0);
        mounted = true;
        file = dir.filePath(QStringLiteral("xLomberkAcq.txt"));
    }
    void TearDown() override {
        if (mounted)
            ::umount(QFile::encodeName(dir.path()).constData());
    }

    QTemporaryDir dir;
    bool mounted = false;
    QString file;
};

TEST_F(SmallDisk, ANewFileWithoutRoomForASecondCopyIsWrittenInPlace) {
    // 30 kB of an older order on a disk of 64 kB: the 40 kB order file fits only in its place.
    const QStringList older = RecordOfSize(30000);
    WriteOrderFile(file, older);
    const QStringList newer = RecordOfSize(40000);
    WriteOrderFile(file, newer);
    EXPECT_EQ(ReadAll(file), OrderFileText(newer));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("xLomberkAcq.txt")})
        << "no temporary file may stay behind";
}

TEST_F(SmallDisk, AFileThatFitsNowhereIsAnErrorNeverASuccess) {
    WriteOrderFile(file, RecordOfSize(1000));
    EXPECT_THROW(WriteOrderFile(file, RecordOfSize(80000)), EWriteError);
    // With room for one copy only, the older file stays whole where the new one cannot be made whole.
    EXPECT_EQ(ReadAll(file), OrderFileText(RecordOfSize(1000)));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Mounts made here stay in this process: a namespace of its own, with nothing shared back.
    privateMounts = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return RUN_ALL_TESTS();
}
