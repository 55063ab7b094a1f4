/*
 * Checks how the order file and the instructions file are written: their bytes against golden
 * files in TEST_DATA_DIR, line breaks and single-byte accents, and the errors raised when the file
 * cannot be created or written. GoldenRecord builds one fixed record. InDirectory switches the
 * current directory for the calls that take no path, which write xLomberkAcq.txt there. Thrown
 * captures what a call throws and MessageIf turns it into text for comparison. On Linux,
 * LockedDirectory blocks file creation and ThrownWithFileSizeLimit caps file size. Together they
 * force an in-place rewrite, a short write and a failed write, and the tests check what is left on
 * disk after each.
 */
#include "order/OrderRecord.h"

#include <VendorConfig.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#ifdef __linux__
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// On failure this returns a marker that names the path instead of empty bytes, so a missing file
// never equals expected content and the failure message shows which path failed.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable " + path.toUtf8() + ">";
    return file.readAll();
}

// A fatal assertion here returns only from this helper, not from the calling test.
void WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// TEST_DATA_DIR is a string literal joined with "/" at compile time.
QString Golden(const char* name) {
    return QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name);
}

// The fixed order of tests/data/order-file.txt: names with blanks and an accent, a Word product.
QStringList GoldenRecord() {
    // The stamp, address and serials are fixed so that the file's bytes are fully determined.
    OrderRecordFields f;
    f.stamp = QStringLiteral("05/03/2024-14:07:33");
    f.localAddress = QStringLiteral("192.168.1.20");
    f.name = QStringLiteral(" Niccolò ");
    f.surname = QStringLiteral("De Santis ");
    f.mail = QStringLiteral("niccolo.desantis@example.it");
    // WordSuffix(true, false) is appended to the product code, as the golden file expects.
    f.productCode = QStringLiteral("KESTOLA-PLUMATTO") + WordSuffix(true, false);
    f.volumeSerial = QStringLiteral("00A1B2C3");
    f.hwProfileId = QStringLiteral("3d1219c7-c4c5-404a-aa1f-6d2a48adfda4");
    return BuildOrderRecord(f);
}

// True only when all three vendor strings equal the build defaults that the golden instructions
// file holds.
bool DefaultVendorBuild() {
    return std::strcmp(vendor::ContactMail, "orders@localhost") == 0 &&
           std::strcmp(vendor::PhoneFax, "000 0000000") == 0 &&
           std::strcmp(vendor::WebSite, "http://localhost/") == 0;
}

// Runs with another current directory and puts the old one back.
class InDirectory {
public:
    // ok_ records whether the switch took effect. The destructor restores the saved directory in
    // either case.
    explicit InDirectory(const QString& dir) : saved_(QDir::currentPath()) { ok_ = QDir::setCurrent(dir); }
    ~InDirectory() { QDir::setCurrent(saved_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    QString saved_;
    bool ok_ = false;
};

// What a call threw, caught in our own frame.
std::exception_ptr Thrown(const std::function<void()>& call) {
    // Catches everything, including exceptions not derived from std::exception, so nothing escapes
    // into the test body. Returns nullptr when the call returned normally.
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Returns what() for an E, the message with an "other exception: " prefix for another
// std::exception, and "no exception" for nullptr. A non-std exception is rethrown out of this
// function.
template <class E> std::string MessageIf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "no exception";
}

} // namespace

TEST(OrderFile, ContentMatchesTheGoldenFile) {
    const QStringList lines = GoldenRecord();
    const QByteArray golden = ReadAll(Golden("order-file.txt"));
    EXPECT_EQ(OrderFileText(lines), golden);
    // total counts the characters of all lines. The golden file must be exactly 22 bytes longer,
    // which pins the bytes the writer adds around them.
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size();
    EXPECT_EQ(golden.size(), total + 22);
    EXPECT_TRUE(golden.endsWith("\r\n\r\n"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path-less WriteOrderFile writes xLomberkAcq.txt into the current directory, which the
    // read below looks for.
    const InDirectory in(dir.path());
    ASSERT_TRUE(in.ok());
    WriteOrderFile(lines);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("xLomberkAcq.txt"))), golden);
}

TEST(OrderFile, InstructionsAreFortyNineLinesOfCodePage1252) {
    const QByteArray text = InstructionsText();
    // 48 CRLF pairs make 49 lines. Equal counts of '\n' and '\r' show that there is no lone CR or
    // LF, and that the text ends with the website and a blank instead of a line break.
    EXPECT_EQ(text.count("\r\n"), 48);
    EXPECT_EQ(text.count('\n'), 48);
    EXPECT_EQ(text.count('\r'), 48);
    EXPECT_TRUE(text.endsWith(QByteArray(" ") + vendor::WebSite + " "));
    EXPECT_TRUE(text.startsWith(QByteArray(16, ' ') + "by \"QRB SOFTWARE\"\r\n \r\n- Italiano -\r\n"));
    EXPECT_TRUE(text.contains("Modalit\xE0 di consegna"));
    EXPECT_TRUE(text.contains("- Fran\xE7"
                              "ais - \r\n"));
    EXPECT_TRUE(text.contains("t\xE9l\xE9"
                              "charger un logiciel achet\xE9 le"));
    EXPECT_TRUE(text.contains("- Espa\xF1ol - \r\n"));
    EXPECT_TRUE(
        text.contains("Disponible para m\xE1s informaci\xF3n: " + QByteArray(vendor::ContactMail) + "\r\n"));
    // 0xC3 is the first byte of the UTF-8 encodings of these accented letters, so its absence
    // shows single-byte encoding.
    EXPECT_FALSE(text.contains('\xC3')) << "accents must be single bytes, not UTF-8";
}

TEST(OrderFile, InstructionsMatchTheGoldenFile) {
    // tests/data/instructions-default-vendor.txt holds the vendor items of a build with the default
    // cache values (orders@localhost, 000 0000000, http://localhost/); a vendor build differs on purpose.
    if (!DefaultVendorBuild())
        GTEST_SKIP()
            << "built with vendor values other than the defaults; the golden file holds the defaults";
    const QByteArray golden = ReadAll(Golden("instructions-default-vendor.txt"));
    EXPECT_EQ(InstructionsText(), golden);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const InDirectory in(dir.path());
    ASSERT_TRUE(in.ok());
    // Over a longer order file nothing of the older content may stay behind.
    QStringList longRecord = GoldenRecord();
    // Appends 4000 characters to the eighth line, so the order file is longer than the
    // instructions. The write that follows must therefore leave no trailing bytes.
    longRecord[7] += QString(4000, u'x');
    WriteOrderFile(longRecord);
    ASSERT_GT(ReadAll(QStringLiteral("xLomberkAcq.txt")).size(), golden.size());
    WriteInstructionsFile();
    EXPECT_EQ(ReadAll(QStringLiteral("xLomberkAcq.txt")), golden);
    // Exactly one file remains: nothing temporary is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("xLomberkAcq.txt")});
}

TEST(OrderFileErrors, ParentIsARegularFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file named plain stands where a folder is needed, so creating
    // plain/xLomberkAcq.txt fails for both writers with the full path in the message, and plain
    // stays unchanged.
    WriteRaw(dir.filePath(QStringLiteral("plain")), "not a folder");
    const QString path = dir.filePath(QStringLiteral("plain/xLomberkAcq.txt"));
    EXPECT_EQ(MessageIf<EFCreateError>(Thrown([&] { WriteOrderFile(path, GoldenRecord()); })),
              "Cannot create file " + path.toStdString());
    EXPECT_EQ(MessageIf<EFCreateError>(Thrown([&] { WriteInstructionsFile(path); })),
              "Cannot create file " + path.toStdString());
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("plain"))), QByteArray("not a folder"));
}

// Folder attributes and file-size limits are the Linux system's own means of making a write fail.
#ifdef __linux__

namespace {

// A directory in which no file can be created, also for root: the immutable attribute where the file
// system and our privileges allow it, else no write permission (which binds everyone but root).
class LockedDirectory {
public:
    // First tries the immutable flag, which needs file-system support and privilege; otherwise it
    // falls back to mode 0555. A creation probe with O_EXCL decides locked_, and a probe that
    // succeeds is removed again.
    explicit LockedDirectory(const QString& path) : path_(path.toStdString()) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            ::close(fd);
        }
        if (!immutable_)
            readOnly_ = ::chmod(path_.c_str(), 0555) == 0;
        // Whatever was set, a real creation attempt decides.
        const std::string probe = path_ + "/probe";
        const int created = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (created >= 0) {
            ::close(created);
            ::unlink(probe.c_str());
        } else {
            locked_ = true;
        }
    }
    // Undoes whichever change was made. The lock is declared after its QTemporaryDir and so is
    // destroyed first, which lets the directory then be removed.
    ~LockedDirectory() {
        if (immutable_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (readOnly_)
            ::chmod(path_.c_str(), 0755);
    }
    LockedDirectory(const LockedDirectory&) = delete;
    LockedDirectory& operator=(const LockedDirectory&) = delete;
    bool locked() const { return locked_; }

private:
    std::string path_;
    bool immutable_ = false;
    bool readOnly_ = false;
    bool locked_ = false;
};

} // namespace

namespace {

// What a call threw while no file could grow past `bytes`: a write fails there, for root as well.
std::exception_ptr ThrownWithFileSizeLimit(rlim_t bytes, const std::function<void()>& call) {
    // A getrlimit failure comes back as a runtime_error, which MessageIf reports as another
    // exception.
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return std::make_exception_ptr(std::runtime_error("no file-size limit to set"));
    rlimit small = saved;
    small.rlim_cur = bytes;
    // SIGXFSZ would terminate the process by default. Ignored, a write past the limit fails with
    // an error instead, which the writer must turn into an exception.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Only the soft limit is lowered. Both the limit and the signal handler are put back before
    // returning.
    const std::exception_ptr error = Thrown(call);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return error;
}

} // namespace

TEST(OrderFileErrors, AFolderWhereNoFileMayBeCreatedGetsTheOldFileRewrittenInPlace) {
    QTemporaryDir withFile;
    QTemporaryDir empty;
    ASSERT_TRUE(withFile.isValid() && empty.isValid());
    WriteRaw(withFile.filePath(QStringLiteral("xLomberkAcq.txt")),
             "older, longer order " + QByteArray(5000, 'x'));
    const LockedDirectory lockWithFile(withFile.path());
    const LockedDirectory lockEmpty(empty.path());
    if (!lockWithFile.locked() || !lockEmpty.locked())
        GTEST_SKIP() << "cannot make a directory unwritable here: no immutable attribute on this file system "
                        "or no privilege to set it, and root ignores permissions";
    {
        // Scoped so that the directory change is undone before switching to the empty folder.
        const InDirectory in(withFile.path());
        ASSERT_TRUE(in.ok());
        WriteOrderFile(GoldenRecord());
        EXPECT_EQ(ReadAll(QStringLiteral("xLomberkAcq.txt")), ReadAll(Golden("order-file.txt")));
        WriteInstructionsFile();
        EXPECT_EQ(ReadAll(QStringLiteral("xLomberkAcq.txt")), InstructionsText());
    }
    // Without the file there is nothing to rewrite.
    const InDirectory in(empty.path());
    ASSERT_TRUE(in.ok());
    // The message names the relative file name, as passed to the path-less writer.
    EXPECT_EQ(MessageIf<EFCreateError>(Thrown([] { WriteOrderFile(GoldenRecord()); })),
              "Cannot create file xLomberkAcq.txt");
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::Files).isEmpty());
}

TEST(OrderFileErrors, AShortWriteInPlaceIsAnErrorNeverASuccess) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteRaw(dir.filePath(QStringLiteral("xLomberkAcq.txt")), "older order");
    // No temporary file can be created next to it, so the only route left is writing in place.
    const LockedDirectory lock(dir.path());
    if (!lock.locked())
        GTEST_SKIP() << "cannot make a directory unwritable here";
    const InDirectory in(dir.path());
    ASSERT_TRUE(in.ok());

    // No temporary file can be made, and the file may not grow past 100 bytes: the write in place
    // comes up short.
    const std::exception_ptr error = ThrownWithFileSizeLimit(100, [] { WriteInstructionsFile(); });
    // The 100-byte cap cuts the in-place write short, and that must surface as EWriteError.
    EXPECT_EQ(MessageIf<EWriteError>(error), "Stream write error");
}

TEST(OrderFileErrors, FailedWriteLeavesTheOldFileUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("xLomberkAcq.txt"));
    // Here the folder stays writable, so only the file-size cap makes the write fail.
    WriteRaw(path, "older order");

    // A file-size limit below the text's size makes the write itself fail, for root as well.
    const std::exception_ptr error = ThrownWithFileSizeLimit(100, [&] { WriteInstructionsFile(path); });

    EXPECT_EQ(MessageIf<EWriteError>(error), "Stream write error");
    // The older content is intact and no other file exists, so the failed write touched only files
    // that were then removed.
    EXPECT_EQ(ReadAll(path), QByteArray("older order"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("xLomberkAcq.txt")})
        << "no temporary file may stay behind";
}

#endif // __linux__
