// The transfer form: the order's exchange driven by its buttons, its status line and its boxes.
#include "ClosedPort.h"
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TestPki.h"
#include "TestSeams.h"

#include "VendorConfig.h"
#include "ftp/FtpErrors.h"
#include "transfer/UnFTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>

namespace {

// Mixes CR LF line ends with bytes outside ASCII, so any change of line ends or any text
// conversion on the way shows up in the byte-for-byte comparisons with server.data and with the
// remote file.
const QByteArray OrderBytes = "%0& 05/03/2024 14.07.33\r\n%1& Rossi Mario\r\n%2& caf\xe9 \x80\xff\r\n";

// Writes into the current directory, which SetUp moves to the test's temporary folder. The QFile
// closes when this helper returns, so the bytes are on disk before a click reads the file.
void WriteOrderFile(const QByteArray& bytes) {
    QFile file(QStringLiteral("xLomberkAcq.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the message of the exception the operation raised, or a marker text when it raised none,
// so an expected error that never came fails the comparison with a readable value.
QString ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nothing raised>");
}

// Each test gets its own scripted server, a temporary working folder and a new form that the
// global FormFTP points at, with the status line recorded after every client notification.
class TransferFormTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. The working folder changes before the form exists,
    // so every file the form touches lies in the temporary folder.
    void SetUp() override {
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        form = new TFormFTP();
        // Code that reaches the form through the global finds this one; TearDown clears the global
        // again.
        FormFTP = form;
        // Points the form at the scripted server's port, with five bounds of 5000 ms each.
        form->SetTransferEndpointForTesting(server.port(), {5000, 5000, 5000, 5000, 5000});
        // These replace the vendor's values with the host, account and password that the expected
        // command lines carry.
        form->Edit1->setText("localhost");
        form->Edit2->setText("1234567@localhost");
        form->Edit3->setText("demo2026");
        // Runs last, so it wraps the handlers the form has already installed on its client.
        WatchStatusLine();
    }

    void TearDown() override {
        // The QPointer gives null when a test has already closed and disposed of the form, and
        // deleting null does nothing.
        delete form.data();
        FormFTP = nullptr;
        // Restored here, before the fixture's temporary folder is removed.
        QDir::setCurrent(previousDir);
    }

    // Notes the status line after every notification that may set it, so that repeated texts and
    // reports that leave the line as it was show up too.
    void WatchStatusLine() {
        // Replaces a callback with one that first runs the previous callback, kept by copy, and
        // then notes the status line. The arguments are passed on as lvalues, so a reference
        // parameter still reaches the caller's variable. Wrapping the same callback twice would
        // note each status twice.
        const auto watch = [this](auto& callback) {
            callback = [this, original = callback](auto&&... arguments) {
                original(arguments...);
                statuses.append(form->StatusBar1->currentMessage());
            };
        };
        FtpClient& client = *form->NMFTP1;
        watch(client.OnSuccess);
        watch(client.OnFailure);
        watch(client.OnUnSupportedFunction);
        watch(client.OnTransactionStart);
        watch(client.OnTransactionStop);
        watch(client.OnPacketSent);
        watch(client.OnPacketRecvd);
    }

    // The texts of the boxes requested so far, in the order they were requested, for comparisons
    // of the whole list.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const BoxRequest& box : boxes.shown)
            texts.append(box.text);
        return texts;
    }

    // Collects the boxes the form asks for while the test runs; the tests read them from its shown
    // list.
    RecordingBoxes boxes;
    ScriptedFtpServer server;
    QTemporaryDir workDir;
    QString previousDir;
    // A QPointer, so a test can see whether closing the form disposed of it.
    QPointer<TFormFTP> form;
    // One entry per wrapped notification, repeats of the same text included.
    QStringList statuses;
};

// The first three commands of the default exchange; the empty folder argument leaves "CWD " with
// its trailing space.
const QByteArrayList LoggedIn = {"USER 1234567@localhost", "PASS demo2026", "CWD "};

// The status line, step by step, of an order that went through.
QStringList GoodOrderStatuses() {
    // The order goes out in one piece: its 55 bytes give a single progress entry, "55   of   55".
    // The two DoCommand entries stand for "TYPE L 8" and "ALLO".
    const QString size = QString::number(OrderBytes.size());
    return {"ChangeDir   success",         "DoCommand   success",    "DoCommand   success",
            "Beginning   Data   Transfer", size + "   of   " + size, "Data   Transfer   Complete",
            "UploadAppend   success"};
}

// A form built directly rather than the fixture's, so it still holds the vendor's values. The
// three fields keep the account in password echo and stay hidden, and creating the form connects
// nothing.
TEST_F(TransferFormTest, CreatedWithTheVendorsServerAndNeverShown) {
    TFormFTP fresh;
    EXPECT_EQ(fresh.Edit1->text(), QString::fromUtf8(vendor::WebHost));
    EXPECT_EQ(fresh.Edit2->text(), QString::fromUtf8(vendor::FtpUser));
    EXPECT_EQ(fresh.Edit3->text(), QString::fromUtf8(vendor::FtpPassword));
    for (const QLineEdit* edit : {fresh.Edit1, fresh.Edit2, fresh.Edit3}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(edit->isHidden());
    }
    EXPECT_EQ(fresh.windowTitle(), "FormF");
    EXPECT_EQ(fresh.Button1->text(), "Connetti UpLoad");
    EXPECT_EQ(fresh.Button2->text(), "UpLoad");
    EXPECT_EQ(fresh.Button7->text(), "Disconnetti");
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_FALSE(fresh.NMFTP1->Connected());
}

TEST_F(TransferFormTest, GoodOrderReportsEveryStepOnTheStatusLine) {
    WriteOrderFile(OrderBytes);
    // The click runs the whole exchange before it returns.
    form->Button1Click(form->Button1);

    EXPECT_EQ(statuses, GoodOrderStatuses());
    EXPECT_TRUE(form->NMFTP1->Connected()) << "the connection stays up until the disconnect";
    EXPECT_EQ(server.data, OrderBytes);
    EXPECT_TRUE(boxes.shown.isEmpty());

    form->Button7Click(form->Button7);
    EXPECT_FALSE(form->NMFTP1->Connected());
    // value(5) is the data command, which follows the three login lines, TYPE and ALLO. value()
    // gives an empty array on a short list instead of failing out of range, and the next check
    // pins the command's form.
    EXPECT_EQ(server.lines,
              (LoggedIn + QByteArrayList{"TYPE L 8", "ALLO " + QByteArray::number(OrderBytes.size()),
                                         server.lines.value(5), "APPE localhost/xLomberkAcq.txt", "QUIT"}));
    // Active mode by default: a PORT to the loopback address, whose port numbers change from run
    // to run.
    EXPECT_TRUE(server.lines.value(5).startsWith("PORT 127,0,0,1,"));
}

// An order over TLS with the default build's exchange and with the recommended vendor build's (TLS,
// passive data connections, "." as the folder).
struct TlsExchange {
    const char* name;
    bool recommended;
    QByteArray folderStep;
    QString dataCommand; // a regular expression for the whole line
};

// Gives googletest the case's name for its messages, instead of the struct's raw bytes.
void PrintTo(const TlsExchange& c, std::ostream* out) {
    *out << c.name;
}

class TransferFormTlsTest : public TransferFormTest, public ::testing::WithParamInterface<TlsExchange> {};

// Over TLS the data command comes after eight lines, so it sits at index 8: AUTH TLS, USER, PASS,
// PBSZ, PROT, the folder step, TYPE and ALLO.
TEST_P(TransferFormTlsTest, OrderReportsTheSameStepsAndOnlyAuthTlsGoesInClear) {
    const TlsExchange& c = GetParam();
    const TestPki& pki = TestPki::instance();
    // The test certificates are made once; any trouble making them ends the test here, with its
    // reason.
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    server.tlsCertificate = pki.localhost.certificate;
    server.tlsKey = pki.localhost.key;
    // As the build gives them: the authority's certificates and its file, which the client is given.
    form->SetTransferTlsForTesting({FtpTlsMode::Required, pki.authority, pki.authorityFile});
    // Passive data connections and "." as the folder, so the exchange sends "CWD ." and "EPSV".
    if (c.recommended)
        form->SetTransferExchangeForTesting(FtpDataMode::Passive, ".");
    WriteOrderFile(OrderBytes);
    form->Button1Click(form->Button1);
    form->Button7Click(form->Button7);

    EXPECT_EQ(statuses, GoodOrderStatuses());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(server.data, OrderBytes);
    // Exactly one data connection, the append's, and it was protected.
    EXPECT_EQ(server.protectedDataConnections, 1);
    // Everything after "AUTH TLS", the password included, went over the encrypted channel.
    EXPECT_EQ(server.linesInClear, (QByteArrayList{"AUTH TLS"}));
    EXPECT_EQ(server.lines,
              (QByteArrayList{"AUTH TLS", "USER 1234567@localhost", "PASS demo2026", "PBSZ 0", "PROT P",
                              c.folderStep, "TYPE L 8", "ALLO " + QByteArray::number(OrderBytes.size()),
                              server.lines.value(8), "APPE localhost/xLomberkAcq.txt", "QUIT"}));
    // Anchored, so the pattern must match the whole line: the recommended build's line must be
    // exactly "EPSV".
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.dataCommand))
                    .match(QString::fromLatin1(server.lines.value(8)))
                    .hasMatch())
        << server.lines.value(8).toStdString();
}

// The name function makes the test names default_exchange and recommended_build.
INSTANTIATE_TEST_SUITE_P(
    Builds, TransferFormTlsTest,
    ::testing::Values(TlsExchange{"default_exchange", false, "CWD ", R"(PORT 127,0,0,1,\d+,\d+)"},
                      TlsExchange{"recommended_build", true, "CWD .", "EPSV"}),
    [](const ::testing::TestParamInfo<TlsExchange>& info) { return std::string(info.param.name); });

TEST_F(TransferFormTest, CertificateForAnotherHostShowsConnectionFailedThenTheTlsError) {
    const TestPki& pki = TestPki::instance();
    ASSERT_TRUE(pki.failure.isEmpty()) << pki.failure.toStdString();
    // A certificate for another host makes the handshake after "AUTH TLS" fail. No login line
    // follows and no status entry appears; the form shows its box, and the error leaves
    // Button1Click.
    server.tlsCertificate = pki.otherHost.certificate;
    server.tlsKey = pki.otherHost.key;
    // Only the authority's certificates are given here, with no file.
    form->SetTransferTlsForTesting({FtpTlsMode::Required, pki.authority});
    WriteOrderFile(OrderBytes);

    EXPECT_EQ(
        ErrorOf([this] { form->Button1Click(form->Button1); }),
        "TLS host name mismatch: the server's certificate is for other-host.example, not for \"localhost\"");
    EXPECT_EQ(BoxTexts(), (QStringList{"connection failed"}));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(form->NMFTP1->Connected());
    EXPECT_EQ(server.lines, (QByteArrayList{"AUTH TLS"}));
    EXPECT_TRUE(server.data.isEmpty());
}

TEST_F(TransferFormTest, Button1OnAConnectedClientDisconnects) {
    WriteOrderFile(OrderBytes);
    form->Button1Click(form->Button1);
    // Counts the lines up to the end of the order, to isolate what the second click sends.
    const qsizetype linesAfterOrder = server.lines.size();

    // A second click on a connected client sends only QUIT and opens no new control connection.
    form->Button1Click(form->Button1);
    EXPECT_FALSE(form->NMFTP1->Connected());
    EXPECT_EQ(server.lines.mid(linesAfterOrder), (QByteArrayList{"QUIT"}));
    EXPECT_EQ(server.controlConnections, 1);
}

TEST_F(TransferFormTest, RefusalWith500LeavesTheFailureTextAndPassesTheError) {
    WriteOrderFile(OrderBytes);
    // The scripted server answers TYPE with 500. The form reports that first as unsupported and
    // then as a failure, and the client quits afterwards.
    server.answers["TYPE"] = {"500 TYPE not understood\r\n"};

    EXPECT_EQ(ErrorOf([this] { form->Button1Click(form->Button1); }), "500 TYPE not understood");
    EXPECT_EQ(statuses, (QStringList{"ChangeDir   success", "DoCommand not supported by this server",
                                     "DoCommand   failure"}));
    EXPECT_EQ(form->StatusBar1->currentMessage(), "DoCommand   failure");
    EXPECT_FALSE(form->NMFTP1->Connected());
    EXPECT_EQ(server.lines, (LoggedIn + QByteArrayList{"TYPE L 8", "QUIT"}));
}

TEST_F(TransferFormTest, PassivePortRefusedLeavesTheAppendFailureTextAndPassesTheError) {
    // Passive mode with "orders" as the folder.
    form->SetTransferExchangeForTesting(FtpDataMode::Passive, "orders");
    WriteOrderFile(OrderBytes);
    // The client falls back from a refused EPSV to PASV. Only PASV's refusal ends the append: no
    // box is shown and no data is sent.
    server.answers["EPSV"] = {"502 EPSV not implemented\r\n"};
    server.answers["PASV"] = {"550 Passive mode refused\r\n"};

    EXPECT_EQ(ErrorOf([this] { form->Button1Click(form->Button1); }), "550 Passive mode refused");
    EXPECT_EQ(statuses, (QStringList{"ChangeDir   success", "DoCommand   success", "DoCommand   success",
                                     "UploadAppend   failure"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(form->NMFTP1->Connected());
    EXPECT_EQ(server.lines,
              (QByteArrayList{"USER 1234567@localhost", "PASS demo2026", "CWD orders", "TYPE L 8",
                              "ALLO " + QByteArray::number(OrderBytes.size()), "EPSV", "PASV", "QUIT"}));
    EXPECT_TRUE(server.data.isEmpty());
}

TEST_F(TransferFormTest, MissingOrderFileIsAnErrorNotASilentReturn) {
    QFile missing(QStringLiteral("xLomberkAcq.txt"));
    // Confirms that the file is absent, and keeps QFile's own error text for the expected message,
    // so the wording matches this platform.
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(ErrorOf([this] { form->Button1Click(form->Button1); }),
              "Cannot open the local file \"xLomberkAcq.txt\": " + missing.errorString());
    // Only the folder step comes before the failure: the file is opened before TYPE, and the
    // client then quits.
    EXPECT_EQ(statuses, (QStringList{"ChangeDir   success"}));
    EXPECT_FALSE(form->NMFTP1->Connected());
    EXPECT_EQ(server.lines, (LoggedIn + QByteArrayList{"QUIT"}));
}

TEST_F(TransferFormTest, StatusTextsOfEveryKind) {
    struct Texts {
        const char* success;
        const char* failure;
        const char* unsupported;
    };
    // The expected texts per kind. "earlier text" marks kind 15, whose success and failure
    // handlers leave the status line untouched.
    const std::array<Texts, 16> expected = {{
        {"ChangeDir   success", "ChangeDir   failure", "ChangeDir not supported by this server"},
        {"MakeDir   success", "MakeDir   failure", "MakeDir not supported by this server"},
        {"Delete   success", "Delete   failure", "Delete not supported by this server"},
        {"RemoveDir   success", "RemoveDir   failure", "RemoveDir not supported by this server"},
        {"List   success", "List   failure", "List not supported by this server"},
        {"Rename   success", "Rename   failure", "Rename not supported by this server"},
        {"UploadRestore   success", "UploadRestore   failure", "UploadRestore not supported by this server"},
        {"DownloadRestore   success", "DownloadRestore   failure",
         "DownloadRestore not supported by this server"},
        {"Download   success", "Download   failure", "Download not supported by this server"},
        {"Upload   success", "Upload   failure", "Upload not supported by this server"},
        {"UploadAppend   success", "UploadAppend   failure", "UploadAppend not supported by this server"},
        {"ReInit   success", "ReInit   failure", "Reinitialize not supported by this server"},
        {"Allocate   success", "Allocate   failure", "Allocate not supported by this server"},
        {"NList   success", "NList   failure", "NList not supported by this server"},
        {"DoCommand   success", "DoCommand   failure", "DoCommand not supported by this server"},
        {"earlier text", "earlier text", "CurrentDir not supported by this server"}, // kind 15
    }};
    for (int kind = 0; kind < 16; ++kind) {
        const auto type = static_cast<TCmdType>(kind);
        SCOPED_TRACE(kind);
        // Each kind starts from a known text, so a handler that writes nothing leaves "earlier
        // text" behind.
        form->StatusBar1->showMessage("earlier text");
        form->NMFTP1Success(type);
        EXPECT_EQ(form->StatusBar1->currentMessage(), expected[kind].success);
        form->StatusBar1->showMessage("earlier text");
        bool handled = false;
        form->NMFTP1Failure(handled, type);
        EXPECT_EQ(form->StatusBar1->currentMessage(), expected[kind].failure);
        EXPECT_FALSE(handled);
        // No reset here, since the unsupported text overwrites the failure's.
        form->NMFTP1UnSupportedFunction(type);
        EXPECT_EQ(form->StatusBar1->currentMessage(), expected[kind].unsupported);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A way into connection trouble, the boxes it shows and the error it ends with.
struct TroubleCase {
    const char* name;
    // Scripts the trouble, triggers it and checks its own error; it gets the fixture, that
    // fixture's server and its form.
    std::function<void(TransferFormTest&, ScriptedFtpServer&, TFormFTP&)> cause;
    // The expected box texts, in order.
    QStringList boxes;
};

void PrintTo(const TroubleCase& c, std::ostream* out) {
    *out << c.name;
}

class TroubleTest : public TransferFormTest, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(TroubleTest, InformationBoxesBeforeTheError) {
    const TroubleCase& c = GetParam();
    c.cause(*this, server, *form);
    EXPECT_EQ(BoxTexts(), c.boxes);
    // Every box shown must be an Information box with only OK, and the client must end up
    // disconnected.
    for (const BoxRequest& box : boxes.shown) {
        EXPECT_EQ(box.caption, "Information");
        EXPECT_EQ(box.icon, BoxIcon::Information);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
    }
    EXPECT_FALSE(form->NMFTP1->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TroubleTest,
    ::testing::Values(
        TroubleCase{"connection_refused",
                    [](TransferFormTest&, ScriptedFtpServer&, TFormFTP& form) {
                        // Points the form at ClosedPort() instead of the scripted server, so the
                        // connect itself fails.
                        form.SetTransferEndpointForTesting(ClosedPort(), {5000, 5000, 5000, 5000, 5000});
                        EXPECT_EQ(ErrorOf([&] { form.Button1Click(form.Button1); }), "Connection Failed");
                    },
                    {"connection failed"}},
        TroubleCase{"login_refused",
                    [](TransferFormTest&, ScriptedFtpServer& server, TFormFTP& form) {
                        // A refused login shows the same box as a failed connect.
                        server.answers["PASS"] = {"530 Login incorrect\r\n"};
                        EXPECT_EQ(ErrorOf([&] { form.Button1Click(form.Button1); }), "530 Login incorrect");
                    },
                    {"connection failed"}},
        TroubleCase{"command_without_connection",
                    [](TransferFormTest&, ScriptedFtpServer& server, TFormFTP& form) {
                        WriteOrderFile(OrderBytes);
                        // Button2 on a client that never connected fails at once, and the server
                        // sees no connection at all. The box text is compared exactly as the form
                        // writes it.
                        EXPECT_EQ(ErrorOf([&] { form.Button2Click(form.Button2); }), "Not Connected");
                        EXPECT_EQ(server.controlConnections, 0);
                    },
                    {"connection requierd"}},
        TroubleCase{"empty_password",
                    [](TransferFormTest&, ScriptedFtpServer& server, TFormFTP& form) {
                        WriteOrderFile(OrderBytes);
                        // An empty password shows its box, but the login still goes on with "PASS
                        // " and the order arrives.
                        form.Edit3->clear();
                        form.Button1Click(form.Button1);
                        form.Button7Click(form.Button7);
                        EXPECT_EQ(server.lines.value(1), "PASS ");
                        EXPECT_EQ(server.data, OrderBytes) << "the login goes on regardless";
                    },
                    {"authentication needed"}}),
    [](const ::testing::TestParamInfo<TroubleCase>& info) { return std::string(info.param.name); });

TEST_F(TransferFormTest, HandlersWithAFlagLeaveItFalse) {
    bool handled = false;
    // Each handler, called directly, shows its box and leaves the flag false.
    form->NMFTP1ConnectionRequired(handled);
    EXPECT_FALSE(handled);
    form->NMFTP1AuthenticationNeeded(handled);
    EXPECT_FALSE(handled);
    form->NMFTP1ConnectionFailed();
    EXPECT_EQ(BoxTexts(), (QStringList{"connection requierd", "authentication needed", "connection failed"}));
}

TEST_F(TransferFormTest, DisconnectAndCloseOnADisconnectedClientSendNothing) {
    // A disconnect with no connection opens none.
    form->Button7Click(form->Button7);
    EXPECT_EQ(server.controlConnections, 0);

    form->close();
    // Closing posts the form's disposal, and sending the deferred deletes runs it now. After that
    // the QPointer is null and FormFTP is cleared, and no QUIT has been sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "closing disposes of the form";
    EXPECT_EQ(FormFTP, nullptr);
    EXPECT_EQ(server.controlConnections, 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(TransferFormTest, CloseAfterTheSendSequenceSendsNothingMore) {
    WriteOrderFile(OrderBytes);
    form->Button1Click(form->Button1);
    form->Button7Click(form->Button7);
    // The lines up to the disconnect, which end with QUIT; closing afterwards must add none.
    const QByteArrayList lines = server.lines;

    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(server.lines, lines);
    EXPECT_EQ(server.lines.last(), "QUIT");
}

TEST_F(TransferFormTest, UserClickReportsTheErrorInTheErrorBox) {
    server.answers["USER"] = {"530 Not logged in\r\n"};
    // click() takes the path of a user's click. There the error does not leave as an exception: it
    // appears in a second box, an error box, after "connection failed".
    form->Button1->click();
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, "connection failed");
    EXPECT_EQ(boxes.shown[1].text, "530 Not logged in");
    EXPECT_EQ(boxes.shown[1].icon, BoxIcon::Error);
}

TEST(TransferFormRealServer, TwoOrdersLandInTheHostNamedFolderByteForByte) {
    // A real FTP server run from PYFTPD_SCRIPT with the account the form sends; failure() explains
    // a server that did not start.
    PyFtpServer server(PYFTPD_SCRIPT, "1234567@localhost", "demo2026");
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    RecordingBoxes boxes;
    {
        // The form lives in this block, so it is gone before the working folder is restored and
        // the remote file is read.
        TFormFTP form;
        form.SetTransferEndpointForTesting(server.port(), {10000, 10000, 10000, 10000, 10000});
        form.Edit1->setText("localhost");
        form.Edit2->setText("1234567@localhost");
        form.Edit3->setText("demo2026");
        WriteOrderFile(OrderBytes);
        // Two full orders from the same local file, each with its own connect and disconnect.
        for (int order = 0; order < 2; ++order) {
            form.Button1Click(form.Button1);
            EXPECT_EQ(form.StatusBar1->currentMessage(), "UploadAppend   success");
            form.Button7Click(form.Button7);
        }
    }
    QDir::setCurrent(previousDir);
    // The path resolves inside the server's folder. Both orders must sit there back to back and
    // unchanged, in the folder named after the host.
    QFile remote(server.pathOf("localhost/xLomberkAcq.txt"));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), OrderBytes + OrderBytes);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

} // namespace
