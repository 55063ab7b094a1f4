// Fifty customers order at the same moment, each through the program's own FTP client in a process of
// its own (tests/server/SendOrder.cpp): over TLS into the recommended vsftpd, with active and with
// passive data connections, in clear text into the demo server. Every sender logs in and waits; then
// every append starts at once. Every record must arrive whole, byte for byte, exactly once, none cut into
// by another.
#include "PyFtpServer.h"
#include "RecommendedVsftpd.h"
#include "ServerTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Orders = 50;

// Reads the server's order file as a run of the sent records: how many arrived whole and once, and
// where the file stops being made of them.
struct Arrival {
    int kept = 0;
    QStringList faults;
};

Arrival Account(const QByteArray& file, const QList<QByteArray>& records) {
    Arrival arrival;
    std::vector<bool> seen(records.size(), false);
    qsizetype at = 0;
    while (at < file.size()) {
        // Records are distinct and none is the beginning of another, so at most one matches here.
        qsizetype match = -1;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (file.sliced(at).startsWith(records[i])) {
                match = i;
                break;
            }
        }
        if (match < 0) {
            arrival.faults.append(QStringLiteral("at byte %1 the file holds no whole record: \"%2\"")
                                      .arg(at)
                                      .arg(QString::fromLatin1(file.mid(at, 60).toPercentEncoding(" %&"))));
            break;
        }
        if (seen[match])
            arrival.faults.append(QStringLiteral("record %1 arrived twice").arg(match + 1));
        seen[match] = true;
        at += records[match].size();
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (seen[i])
            ++arrival.kept;
        else
            arrival.faults.append(QStringLiteral("record %1 is missing").arg(i + 1));
    }
    return arrival;
}

// Starts one sender per order file and lets each log in; then lets every append go at once. Returns
// what went wrong with the senders themselves.
QStringList SendAtOnce(const QStringList& files, const QStringList& arguments, qint64& elapsedMs) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> senders;
    std::vector<QByteArray> output(files.size());
    for (const QString& file : files) {
        auto sender = std::make_unique<QProcess>();
        sender->setProcessChannelMode(QProcess::SeparateChannels);
        sender->start(QStringLiteral(SEND_ORDER_PROGRAM),
                      arguments + QStringList{"--file", file, "--wait-for-go", "--timeout", "60"});
        senders.push_back(std::move(sender));
    }
    const auto readOutput = [&] {
        for (size_t i = 0; i < senders.size(); ++i)
            output[i] += senders[i]->readAllStandardOutput();
    };
    const bool allReady = QTest::qWaitFor(
        [&] {
            readOutput();
            for (size_t i = 0; i < senders.size(); ++i)
                if (senders[i]->state() != QProcess::NotRunning && !output[i].contains("ready\n"))
                    return false;
            return true;
        },
        120000);
    for (const auto& sender : senders) {
        sender->write("go\n");
        sender->closeWriteChannel();
    }
    const bool allDone = QTest::qWaitFor(
        [&] {
            return std::all_of(senders.begin(), senders.end(),
                               [](const auto& sender) { return sender->state() == QProcess::NotRunning; });
        },
        120000);
    elapsedMs = clock.elapsed();

    QStringList faults;
    if (!allReady)
        faults.append("not every sender logged in within two minutes");
    if (!allDone)
        faults.append("not every sender finished within two minutes");
    for (size_t i = 0; i < senders.size(); ++i) {
        QProcess& sender = *senders[i];
        if (sender.state() != QProcess::NotRunning) {
            sender.kill();
            sender.waitForFinished(5000);
        }
        if (sender.exitStatus() != QProcess::NormalExit || sender.exitCode() != 0)
            faults.append(QStringLiteral("sender %1: exit %2: %3")
                              .arg(i + 1)
                              .arg(sender.exitCode())
                              .arg(QString::fromUtf8(sender.readAllStandardError()).trimmed()));
    }
    return faults;
}

class ConcurrentOrdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (int n = 1; n <= Orders; ++n) {
            records.append(OrderRecordBytes(n));
            const QString file = folder.filePath(QStringLiteral("order-%1.txt").arg(n));
            WriteFile(file, records.last());
            files.append(file);
        }
    }

    // Sends every order at once and checks what the order file received on top of what it held.
    void SendAndAccount(const QStringList& arguments, const QString& orderFile, const char* what) {
        const QByteArray before = ReadFile(orderFile);
        ASSERT_NE(before, "<missing>");
        qint64 elapsedMs = 0;
        const QStringList senderFaults = SendAtOnce(files, arguments, elapsedMs);
        EXPECT_TRUE(senderFaults.isEmpty()) << senderFaults.join('\n').toStdString();
        const QByteArray after = ReadFile(orderFile);
        ASSERT_TRUE(after.startsWith(before)) << "what the file held before was changed";
        const Arrival arrival = Account(after.sliced(before.size()), records);
        EXPECT_EQ(arrival.kept, Orders) << arrival.faults.join('\n').toStdString();
        EXPECT_TRUE(arrival.faults.isEmpty()) << arrival.faults.join('\n').toStdString();
        std::cout << what << ": " << arrival.kept << " of " << Orders << " records kept, " << elapsedMs
                  << " ms from the first start to the last sender's end\n";
    }

    QTemporaryDir folder;
    QList<QByteArray> records;
    QStringList files;
};

TEST(ConcurrentOrdersAccounting, FindsLostCutDoubledAndMixedRecords) {
    const QList<QByteArray> records = {OrderRecordBytes(1), OrderRecordBytes(2), OrderRecordBytes(3)};
    struct Case {
        const char* name;
        QByteArray file;
        int kept;
        int faults;
    };
    const QByteArray& a = records[0];
    const QByteArray& b = records[1];
    const QByteArray& c = records[2];
    const Case cases[] = {
        {"all, in any order", c + a + b, 3, 0},
        {"one overwritten by another", a + c, 2, 1},
        {"one cut short", a + b.first(b.size() - 1) + c, 1, 3},
        {"one twice", a + b + b + c, 3, 1},
        {"two mixed", a + b.first(100) + c + b.sliced(100), 1, 3},
    };
    for (const Case& t : cases) {
        const Arrival arrival = Account(t.file, records);
        EXPECT_EQ(arrival.kept, t.kept) << t.name;
        EXPECT_EQ(arrival.faults.size(), t.faults)
            << t.name << ": " << arrival.faults.join('\n').toStdString();
    }
}

// In passive mode each sender asks for one of the configuration's hundred passive ports the moment its
// append starts: fifty at once must all find one.
TEST_F(ConcurrentOrdersTest, FiftyAtOnceOverTlsIntoTheRecommendedVsftpdArriveWholeAndOnceInEitherMode) {
    const RecommendedVsftpd server;
    if (!server.skip().isEmpty())
        GTEST_SKIP() << server.skip().toStdString();
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
    for (const char* data : {"active", "passive"}) {
        SCOPED_TRACE(data);
        SendAndAccount({"--port", QString::number(server.port()), "--user", RecommendedVsftpd::User,
                        "--password", RecommendedVsftpd::Password, "--ca", server.authorityFile(),
                        "--directory", RecommendedVsftpd::Directory, "--data", data},
                       server.orderFile(), (std::string("vsftpd, recommended set-up, TLS, ") + data).c_str());
    }
}

TEST_F(ConcurrentOrdersTest, FiftyAtOnceInClearTextIntoTheDemoServerArriveWholeAndOnce) {
    const PyFtpServer server{PYFTPD_SCRIPT, "1234567@localhost", "demo2026"};
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
    const QString orderFile = server.pathOf("localhost/xLomberkAcq.txt");
    WriteFile(orderFile, "earlier orders\r\n");
    // The program's own folder step: the empty "CWD ".
    SendAndAccount(
        {"--port", QString::number(server.port()), "--user", "1234567@localhost", "--password", "demo2026"},
        orderFile, "demo server (pyftpdlib), clear text");
}

} // namespace
