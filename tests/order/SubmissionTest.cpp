// Sending an order through the real forms to a real FTP server, refusing an incomplete form, a transfer
// that fails and is tried again, and the close confirmation at the end.
#include "ClosedPort.h"
#include "ProgramFixture.h"

#include "PyFtpServer.h"

#include "VendorConfig.h"
#include "app/ApplicationTitle.h"
#include "app/FormSet.h"
#include "order/OrderRecord.h"
#include "order/OrderTexts.h"
#include "order/URedAzo.h"
#include "transfer/UnFTP.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The record of Mario Rossi's order under the fixture's clock, formats and machine.
QByteArray ExpectedRecord(const QByteArray& surname, const QByteArray& product) {
    return " %0& ORDINE:\r\n"
           " %1& 05/03/2024-14:07:33\r\n"
           " %2& 192.168.1.20\r\n"
           " %3& Mario - " +
           surname +
           "\r\n"
           " %4& \r\n"
           " %5&   \r\n"
           " %6& mario.rossi@example.it\r\n"
           " %7& " +
           product +
           "\r\n"
           " %8& 00A1B2C3\r\n"
           " %9& 3f2504e0-4f89-11d3-9a0c-0305e82c3301\r\n"
           "\r\n";
}

class Submission : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
        PointTransferAt(server.port());
    }

    static void PointTransferAt(quint16 port) {
        FormFTP->SetTransferEndpointForTesting(port, {5000, 5000, 5000, 5000, 5000});
        FormFTP->Edit1->setText(QStringLiteral("localhost"));
    }

    // Starts a new program in the same working folder, as the next customer on this computer.
    void RestartProgram() {
        DestroyForms();
        ResetProgramState();
        CreateForms();
        FormOr->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormOr));
        PointTransferAt(server.port());
        boxes.shown.clear();
    }

    QByteArray RemoteFile() const {
        return ReadFile(server.pathOf(QStringLiteral("localhost/xLomberkAcq.txt")));
    }
    QByteArray LocalFile() const { return ReadFile(WorkFile(QStringLiteral("xLomberkAcq.txt"))); }

    QStringList BoxTexts() const {
        QStringList texts;
        for (const BoxRequest& box : boxes.shown)
            texts << box.text.section(QStringLiteral("\r\n"), 0, 0).trimmed();
        return texts;
    }

    PyFtpServer server{QStringLiteral(PYFTPD_SCRIPT), QString::fromUtf8(vendor::FtpUser),
                       QString::fromUtf8(vendor::FtpPassword)};
};

TEST_F(Submission, DeliversTheRecordThanksTheCustomerAndCloses) {
    FillWordOrder();
    Click(FormOr->Button1);

    const QByteArray record = ExpectedRecord("Rossi", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word");
    EXPECT_EQ(RemoteFile(), record);
    EXPECT_EQ(LocalFile(), InstructionsText());

    ASSERT_EQ(boxes.shown.size(), 2);
    const BoxRequest& thanks = boxes.shown[0];
    EXPECT_EQ(thanks.caption, ApplicationTitle());
    EXPECT_EQ(thanks.icon, BoxIcon::None);
    EXPECT_EQ(thanks.buttons, BoxButtons::Ok);
    const QString contact = QString::fromUtf8(vendor::ContactMail);
    EXPECT_EQ(thanks.text,
              QString(30, ' ') + "by \"QRB SOFTWARE\"\r\n" + QString(23, ' ') +
                  "Thank you for Your order.\r\n" + QString(13, ' ') +
                  "We will send an email to complete the procedure.\r\n" + QString(13, ' ') +
                  "Another delivery email will follow with the data for\r\n" + QString(13, ' ') +
                  "downloading the required software product.\r\n" + QString(38, ' ') + "*   *   * \r\n" +
                  QString(29, ' ') + "Grazie per il Vs. ordine.\r\n" + QString(13, ' ') +
                  "Invieremo una mail per completare la procedura. \r\n" + QString(13, ' ') +
                  QString::fromUtf8("Seguir\xc3\xa0 un'altra mail di consegna contenente i dati\r\n") +
                  QString(13, ' ') + "per il download del prodotto software richiesto.\r\n" +
                  QString(38, ' ') + "*   *   * \r\n" + QString(23, ' ') +
                  "Available for further information: \r\n" + QString(32, ' ') + contact + "\r\n" +
                  QString(9, ' ') + "PRESS OK TO FINISH - PREMI OK PER COMPLETARE");

    const BoxRequest& sent = boxes.shown[1];
    EXPECT_EQ(sent.caption, QString(25, ' ') + "QRB SOFTWARE");
    EXPECT_EQ(sent.icon, BoxIcon::Question);
    EXPECT_EQ(sent.buttons, BoxButtons::YesNo);
    EXPECT_EQ(sent.text,
              QString::fromUtf8("The data have been sent successfully. \r\n"
                                "An email will be sent shortly with instructions to complete your order.\r\n"
                                "I dati sono stati inviati correttamente.\r\n"
                                "Una mail verr\xc3\xa0 inviata a breve con le istruzioni per completare "
                                "il Vs. ordine."));
    // Both forms closed; the program ends with the main window, not by a halt.
    EXPECT_FALSE(FormOr->isVisible());
    EXPECT_TRUE(process.halts.isEmpty());
    EXPECT_EQ(process.sleeps, QList<int>{1000});
    EXPECT_FALSE(FormOr->Button1->isEnabled());

    // The next customer on this computer appends a second record after the first.
    RestartProgram();
    FillForm();
    PassChallenge();
    Click(FormOr->Button1);
    EXPECT_EQ(RemoteFile(), record + ExpectedRecord("Rossi", "PLUMATTO-TORVANE-(italiano)"));
}

TEST_F(Submission, TheCustomerIsThankedOnlyOnceTheOrderIsOnTheServerAndTheInstructionsComeAfter) {
    // What the customer sees, in order, against what is on disk and on the server at that moment.
    FillWordOrder();
    const QByteArray record = ExpectedRecord("Rossi", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word");
    QStringList seen;
    boxes.onShow = [&](const BoxRequest& box) {
        const QString first = box.text.section(QStringLiteral("\r\n"), 0, 0).trimmed();
        if (first.startsWith(QLatin1String("by"))) {
            // Thanked: the record is on the server, the local file still holds it, the form is open.
            EXPECT_EQ(RemoteFile(), record);
            EXPECT_EQ(LocalFile(), record);
            EXPECT_TRUE(FormFTP && FormFTP->NMFTP1->Connected()) << "disconnected before the thanks";
            EXPECT_TRUE(process.sleeps.isEmpty());
        } else {
            // The last box: the instructions are written, the transfer form is gone, the pause is over.
            EXPECT_EQ(LocalFile(), InstructionsText());
            EXPECT_EQ(FormFTP, nullptr);
            EXPECT_EQ(process.sleeps, QList<int>{1000});
        }
        seen << first;
        return box.buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    };
    Click(FormOr->Button1);
    EXPECT_EQ(seen, (QStringList{"by \"QRB SOFTWARE\"", "The data have been sent successfully."}));
}

TEST_F(Submission, KeepsTheAddressOfAnEarlierPressWhenALaterLookupFails) {
    FillWordOrder();
    FormOr->EdN1->clear(); // the first press is refused, but it looks up the address
    Click(FormOr->Button1);
    ASSERT_FALSE(RedLabels().isEmpty());
    machine.address = std::nullopt;
    FormOr->EdN1->setText("Mario"); // the passed code stays passed
    Click(FormOr->Button1);
    EXPECT_EQ(RemoteFile(), ExpectedRecord("Rossi", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word"));
}

TEST_F(Submission, RefusesAnIncompleteFormWithoutWritingOrSending) {
    struct Case {
        const char* what;
        std::function<void(Submission&)> spoil;
        QStringList red;
        const char* message;
        bool codeEmptied;
        bool repetitionEmptied = false;
        const char* heard = ""; // the fields named in the announcement, in Italian
    };
    const std::vector<Case> cases = {
        {"upper-case letter",
         [](Submission&) {
             FormOr->EdMail->setText("Mario@x.it");
             FormOr->EdMail2->setText("Mario@x.it");
         },
         {"LabMail2", "LabMail3", "Label13"},
         "Use lowercase!",
         true,
         false,
         "indirizzo e-mail, ripetizione dell'indirizzo e-mail, codice"},
        {"invalid address",
         [](Submission&) {
             FormOr->EdMail->setText("mario@xit");
             FormOr->EdMail2->setText("mario@xit");
         },
         {"LabMail2", "Label13"},
         "Missing domain portion (.com,.net,etc)",
         true,
         false,
         "indirizzo e-mail, codice"},
        {"name empty",
         [](Submission&) { FormOr->EdN1->clear(); },
         {"LabEdN1"},
         "",
         false,
         false,
         "nome e cognome"},
        {"address empty",
         [](Submission&) {
             FormOr->EdMail->clear();
             FormOr->EdMail2->clear();
         },
         {"LabMail2", "LabMail3", "Label13"},
         "Data to small!",
         true,
         false,
         "indirizzo e-mail, ripetizione dell'indirizzo e-mail, codice"},
        {"address alone empty (the repetition is emptied at the press)",
         [](Submission&) { FormOr->EdMail->clear(); },
         {"LabMail2", "LabMail3", "Label13"},
         "Data to small!",
         true,
         true,
         "indirizzo e-mail, ripetizione dell'indirizzo e-mail, codice"},
        {"repetition empty",
         [](Submission&) { FormOr->EdMail2->clear(); },
         {"LabMail3"},
         "",
         false,
         true,
         "ripetizione dell'indirizzo e-mail"},
        {"repetition differing only in case (emptied at the press)",
         [](Submission&) { FormOr->EdMail2->setText("mario.Rossi@example.it"); },
         {"LabMail3"},
         "",
         false,
         true,
         "ripetizione dell'indirizzo e-mail"},
        {"no product",
         [](Submission&) { FormOr->EdProdQRB->clear(); },
         {"Label6"},
         "",
         false,
         false,
         "scelta del prodotto"},
        {"Word question unanswered",
         [](Submission&) { FormOr->RadioBsi->setChecked(false); },
         {"LabelWord"},
         "",
         false,
         false,
         "risposta su MS Word"},
        {"code not passed",
         [](Submission&) { FormOr->EdRis->setText("nope"); },
         {"Label13"},
         "",
         true,
         false,
         "codice"},
    };
    // A red label's field, as a screen reader meets it.
    const std::pair<const char*, const char*> labelledFields[] = {
        {"LabEdN1", "EdN1"},     {"LabEdN1", "EdCgn1"},       {"LabMail2", "EdMail"},
        {"LabMail3", "EdMail2"}, {"Label6", "RadioBKestola"}, {"LabelWord", "RadioBsi"},
        {"Label13", "EdRis"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        FillWordOrder();
        c.spoil(*this);
        QStringList announced;
        RecordAnnouncements(announced);
        Click(FormOr->Button1);
        ASSERT_EQ(announced.size(), 1) << c.what;
        EXPECT_TRUE(
            announced[0].startsWith(QStringLiteral("Da controllare: %1. Please check: ").arg(c.heard)))
            << c.what << ": " << announced[0].toStdString();
        for (const auto& [label, field] : labelledFields) {
            const QString description = FormOr->findChild<QWidget*>(field)->accessibleDescription();
            EXPECT_EQ(description.startsWith("Da controllare - Needs attention"), c.red.contains(label))
                << c.what << ": " << field << " says \"" << description.toStdString() << "\"";
        }
        EXPECT_EQ(RedLabels(), c.red) << c.what;
        EXPECT_EQ(FormOr->LabMail->text(), QLatin1String(c.message)) << c.what;
        EXPECT_EQ(FormOr->EdRis->text().isEmpty(), c.codeEmptied) << c.what;
        EXPECT_FALSE(ChallengePassed && c.codeEmptied) << c.what;
        EXPECT_TRUE(FormOr->Button1->isEnabled()) << c.what;
        EXPECT_TRUE(boxes.shown.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(WorkFile("xLomberkAcq.txt"))) << c.what;
        EXPECT_TRUE(RemoteFile().isEmpty()) << c.what;
        EXPECT_EQ(FormOr->EdMail2->text().isEmpty(), c.repetitionEmptied || FormOr->EdMail->text().isEmpty())
            << c.what;
    }
}

TEST_F(Submission, AWordProductWithoutAnswerIsRefusedUntilAnotherProductIsChosen) {
    FillForm();
    Click(FormOr->RadioBVentaro);
    PassChallenge();
    Click(FormOr->Button1);
    EXPECT_TRUE(WordAnswerMissing);
    EXPECT_EQ(RedLabels(), QStringList{"LabelWord"});
    EXPECT_TRUE(RemoteFile().isEmpty());

    Click(FormOr->RadioBDruvella); // withdraws the picture; the passed code stays
    Click(FormOr->Button1);
    EXPECT_FALSE(WordAnswerMissing);
    EXPECT_EQ(RemoteFile(), ExpectedRecord("Rossi", "KESTOLA-DRUVELLA"));
    // The tick box was unticked by the product change, so the last box is the one for an incomplete form.
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last().text.section("\r\n", 0, 0), QStringLiteral("The data have NOT been sent."));
}

TEST_F(Submission, ATransferThatFailsKeepsTheRecordAndLetsTheCustomerSendAgain) {
    PointTransferAt(ClosedPort());
    FillWordOrder();
    bool closedDuringTransfer = true;
    boxes.onShow = [&](const BoxRequest& box) {
        if (box.text == QLatin1String("connection failed"))
            closedDuringTransfer = FormOr->close(); // a close request while the order is on its way
        return BoxAnswer::Yes;
    };
    Click(FormOr->Button1);

    // The information box, the error box, then the close that waited for the sequence to end.
    EXPECT_FALSE(closedDuringTransfer);
    EXPECT_EQ(BoxTexts(),
              (QStringList{"connection failed", "Connection Failed", "The data have NOT been sent."}));
    EXPECT_EQ(boxes.shown[1].icon, BoxIcon::Error);
    EXPECT_EQ(boxes.shown[1].caption, ApplicationTitle());
    EXPECT_TRUE(FormOr->isVisible()); // "Yes": back to the form
    const QByteArray record = ExpectedRecord("Rossi", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word");
    EXPECT_EQ(LocalFile(), record);
    EXPECT_TRUE(RemoteFile().isEmpty());
    EXPECT_TRUE(FormOr->Button1->isEnabled());
    EXPECT_EQ(FormOr->EdProdQRB->text(),
              QStringLiteral("KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word"));

    // Closing now still tells the truth.
    boxes.shown.clear();
    boxes.onShow = nullptr;
    boxes.plannedAnswers = {BoxAnswer::Yes};
    FormOr->close();
    EXPECT_EQ(BoxTexts(), QStringList{"The data have NOT been sent."});
    EXPECT_TRUE(FormOr->isVisible());

    // The server is back: the order goes once, with one suffix.
    boxes.shown.clear();
    PointTransferAt(server.port());
    Click(FormOr->Button1);
    EXPECT_EQ(RemoteFile(), record);
    EXPECT_EQ(LocalFile(), InstructionsText());
    EXPECT_EQ(BoxTexts().last(), QStringLiteral("The data have been sent successfully."));
    EXPECT_FALSE(FormOr->isVisible());
}

TEST_F(Submission, GoesAheadWithoutTheSurnameOrTheTickOnceTheCodeIsAccepted) {
    FillWordOrder();
    FormOr->EdCgn1->clear();
    Click(FormOr->Button1);
    EXPECT_EQ(RemoteFile(), ExpectedRecord("", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word"));
    EXPECT_EQ(BoxTexts().last(), QStringLiteral("The data have been sent successfully."));

    RestartProgram();
    FillWordOrder();
    Click(FormOr->CheckBoxPriv); // untick after the code was accepted
    boxes.plannedAnswers = {BoxAnswer::Ok, BoxAnswer::Yes};
    Click(FormOr->Button1);
    EXPECT_TRUE(RemoteFile().endsWith(
        ExpectedRecord("Rossi", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word")));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(BoxTexts().last(), QStringLiteral("The data have NOT been sent."));
    EXPECT_EQ(boxes.shown.last().caption, QString(23, ' ') + "QRB SOFTWARE");
    // "Yes" keeps the window; the send button stays disabled, so the order cannot go twice.
    EXPECT_TRUE(FormOr->isVisible());
    EXPECT_FALSE(FormOr->Button1->isEnabled());
}

TEST_F(Submission, TwoQuickClicksStartOneSequence) {
    FillWordOrder();
    for (int click = 0; click < 2; ++click)
        PostClick(FormOr->Button1);
    QTest::qWait(200);
    EXPECT_EQ(RemoteFile(), ExpectedRecord("Rossi", "KESTOLA-Lettore-vocale-della-lingua-italiana_SI_Word"));
    EXPECT_EQ(BoxTexts().count(QStringLiteral("by \"QRB SOFTWARE\"")), 1);
}

TEST_F(Submission, ASecondPressWaitingInTheQueueNeverReachesTheButton) {
    // A second click and a Return arrive while the first press is being handled. The button is disabled
    // before the sequence first lets waiting messages run, so both meet a disabled button, whether the
    // form is then refused or sent: the button itself is pressed once.
    for (const bool complete : {false, true}) {
        TearDown();
        SetUp();
        FillWordOrder();
        if (!complete)
            FormOr->EdN1->clear();
        const int sequences = machine.addressReads;
        int presses = 0;
        QObject::connect(FormOr->Button1, &QAbstractButton::clicked, [&presses] { ++presses; });
        QObject::connect(FormOr->Button1, &QAbstractButton::pressed, [&presses] {
            if (presses > 0)
                return;
            PostClick(FormOr->Button1);
            QCoreApplication::postEvent(FormOr->Button1,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        });
        Click(FormOr->Button1);
        QTest::qWait(100);
        const char* form = complete ? "sent" : "refused";
        EXPECT_EQ(presses, 1) << form;
        EXPECT_EQ(machine.addressReads - sequences, 1) << form;
        EXPECT_EQ(FormOr->Button1->isEnabled(), !complete) << form;
        EXPECT_EQ(RemoteFile().count(" %0& ORDINE:"), complete ? 1 : 0) << form;
    }
}

TEST_F(Submission, EachFieldLeftEmptyAloneMarksItsOwnLabel) {
    // Every field emptied on its own in a complete form, once with the picture's code typed and once
    // beside a wrong code: the labels that turn red; no red label means the order went.
    const struct {
        const char* field;
        std::function<void()> empty;
        QStringList redWithTheCode;
        QStringList redBesideAWrongCode;
    } cases[] = {
        {"name", [] { FormOr->EdN1->clear(); }, {"LabEdN1"}, {"LabEdN1", "Label13"}},
        // Not needed for the order, but marked when the press is refused.
        {"surname", [] { FormOr->EdCgn1->clear(); }, {}, {"LabEdN1", "Label13"}},
        {"address",
         [] { FormOr->EdMail->clear(); },
         {"LabMail2", "LabMail3", "Label13"},
         {"LabMail2", "LabMail3", "Label13"}},
        {"repetition", [] { FormOr->EdMail2->clear(); }, {"LabMail3"}, {"LabMail3", "Label13"}},
        {"product", [] { FormOr->EdProdQRB->clear(); }, {"Label6"}, {"Label6", "Label13"}},
        {"Word answer", [] { FormOr->RadioBsi->setChecked(false); }, {"LabelWord"}, {"LabelWord", "Label13"}},
        {"code", [] { FormOr->EdRis->clear(); }, {"Label13"}, {"Label13"}},
    };
    for (const auto& c : cases) {
        for (const bool wrongCode : {false, true}) {
            TearDown();
            SetUp();
            FillWordOrder();
            if (wrongCode)
                FormOr->EdRis->setText(QStringLiteral("x"));
            c.empty();
            const QByteArray before = RemoteFile();
            Click(FormOr->Button1);
            const QStringList& red = wrongCode ? c.redBesideAWrongCode : c.redWithTheCode;
            EXPECT_EQ(RedLabels(), red) << c.field << (wrongCode ? ", wrong code" : "");
            EXPECT_EQ(RemoteFile() != before, red.isEmpty()) << c.field << (wrongCode ? ", wrong code" : "");
        }
    }
}

TEST_F(Submission, TheSequenceLetsWaitingMessagesRunWhereItSays) {
    // What a message waiting in the queue meets at the points where the sequence lets it run: the
    // button already disabled; then the address read; for a complete form then each step of the record,
    // the transfer, the thanks, the instructions, the disconnection, the pause and the closing.
    bool transferFormClosed = false;
    const auto look = [&] {
        const auto kind = [](const QString& text) {
            return text.isEmpty()                           ? QStringLiteral("-")
                   : text.contains(QLatin1String("ORDINE")) ? QStringLiteral("record")
                                                            : QStringLiteral("instructions");
        };
        QStringList parts = {
            FormOr->Button1->isEnabled() ? "button on" : "button off",
            QStringLiteral("address %1").arg(machine.addressReads),
            FormOr->EdAllDtHs->text().isEmpty() ? "no id" : "id",
            RedLabels().isEmpty() ? "no red" : "red",
            FormOr->EdProdQRB->text().endsWith(QLatin1String("_SI_Word")) ? "suffixed" : "product",
        };
        if (FormFTP) {
            parts << "work " + kind(FormFTP->ftpAllDtHs->toPlainText()) + "/" +
                         kind(FormFTP->MemAllDtT->toPlainText())
                  << (FormFTP->NMFTP1->Connected() ? "connected" : "not connected");
        }
        parts << "file " + kind(QString::fromLatin1(LocalFile()))
              << (OrderTransferred ? "transferred" : "not transferred")
              << QStringLiteral("boxes %1").arg(boxes.shown.size())
              << QStringLiteral("pauses %1").arg(process.sleeps.size())
              << (transferFormClosed ? "transfer form closed" : "transfer form open");
        return parts.join(QStringLiteral(", "));
    };
    const auto lines = [](const QStringList& seen) {
        return seen.join(QLatin1Char('\n')).toStdString();
    };

    FillWordOrder();
    FormOr->EdN1->clear();
    {
        WaitingMessage waiting(look);
        Click(FormOr->Button1);
        waiting.stop();
        const QString rest =
            ", no id, no red, product, work -/-, not connected, file -, not transferred, boxes 0, "
            "pauses 0, transfer form open";
        EXPECT_EQ(lines(waiting.seen),
                  lines({"button off, address 0" + rest, // disabled before the first point
                         "button off, address 1" + rest}));
        EXPECT_EQ(RedLabels(), QStringList{"LabEdN1"});
    }

    FormOr->EdN1->setText(QStringLiteral("Mario"));
    machine.addressReads = 0;
    struct NoteClose : QObject {
        bool* closed;
        bool eventFilter(QObject*, QEvent* event) override {
            *closed = *closed || event->type() == QEvent::Close;
            return false;
        }
    } noteClose;
    noteClose.closed = &transferFormClosed;
    FormFTP->installEventFilter(&noteClose);
    WaitingMessage waiting(look);
    Click(FormOr->Button1);
    waiting.stop();
    ASSERT_FALSE(FormOr->isVisible());
    EXPECT_EQ(lines(waiting.seen),
              lines({
                  // the checks
                  "button off, address 0, no id, no red, product, work -/-, not connected, file -, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  "button off, address 1, no id, no red, product, work -/-, not connected, file -, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  // the machine's identity read, the work area emptied, the suffix not yet added
                  "button off, address 1, id, no red, product, work -/-, not connected, file -, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  // the record built and in the work area, its copy emptied; then filled
                  "button off, address 1, id, no red, suffixed, work record/-, not connected, file -, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  "button off, address 1, id, no red, suffixed, work record/record, not connected, file -, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  // written to the file; the work area emptied
                  "button off, address 1, id, no red, suffixed, work record/record, not connected, "
                  "file record, not transferred, boxes 0, pauses 0, transfer form open",
                  "button off, address 1, id, no red, suffixed, work -/-, not connected, file record, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  // the transfer's own waits, then the transfer over
                  "button off, address 1, id, no red, suffixed, work -/-, connected, file record, "
                  "not transferred, boxes 0, pauses 0, transfer form open",
                  "button off, address 1, id, no red, suffixed, work -/-, connected, file record, "
                  "transferred, boxes 0, pauses 0, transfer form open",
                  // thanked; the instructions into the work area, then into the file
                  "button off, address 1, id, no red, suffixed, work -/-, connected, file record, "
                  "transferred, boxes 1, pauses 0, transfer form open",
                  "button off, address 1, id, no red, suffixed, work -/instructions, connected, file record, "
                  "transferred, boxes 1, pauses 0, transfer form open",
                  // the disconnection's own waits, then disconnected
                  "button off, address 1, id, no red, suffixed, work -/instructions, connected, "
                  "file instructions, transferred, boxes 1, pauses 0, transfer form open",
                  "button off, address 1, id, no red, suffixed, work -/instructions, not connected, "
                  "file instructions, transferred, boxes 1, pauses 0, transfer form open",
                  // after the pause; after the transfer form was closed
                  "button off, address 1, id, no red, suffixed, work -/instructions, not connected, "
                  "file instructions, transferred, boxes 1, pauses 1, transfer form open",
                  "button off, address 1, id, no red, suffixed, work -/instructions, not connected, "
                  "file instructions, transferred, boxes 1, pauses 1, transfer form closed",
              }));
}

// ---- Closing ----------------------------------------------------------------------------------------

using CloseConfirmation = ProgramTest;

TEST_F(CloseConfirmation, ABlankFormOffersToGoBackOrEndsAtOnce) {
    boxes.plannedAnswers = {BoxAnswer::Yes, BoxAnswer::No};
    EXPECT_FALSE(FormOr->close());
    EXPECT_TRUE(FormOr->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QString(23, ' ') + "QRB SOFTWARE");
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Question);
    EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The data have NOT been sent.\r\n"
                                                  "WOULD YOU LIKE TO COMPLETE THE PROCEDURE?\r\n"
                                                  "I dati NON sono stati inviati.\r\n"
                                                  "VUOI COMPLETARE LA PROCEDURA?"));
    EXPECT_TRUE(process.halts.isEmpty());

    FormOr->close();
    EXPECT_EQ(process.halts, QList<int>{0});
}

TEST_F(CloseConfirmation, ACompleteFormThatWasNeverSentIsNotCalledSent) {
    FillForm();
    PassChallenge();
    boxes.plannedAnswers = {BoxAnswer::Yes};
    EXPECT_FALSE(FormOr->close());
    EXPECT_EQ(boxes.shown.last().text.section("\r\n", 0, 0), QStringLiteral("The data have NOT been sent."));
    EXPECT_FALSE(QFile::exists(WorkFile("xLomberkAcq.txt")));
}

// The two close boxes through the real Qt dialog: only Yes and No answer; Esc and a close request (the
// title bar's button, Alt+F4) leave the box open, as on a Windows Yes/No box.
TEST_F(CloseConfirmation, TheRealBoxesAnswerOnlyToYesAndNo) {
    enum class Act { Yes, No, Escape, CloseRequest };
    const struct {
        const char* what;
        bool sentBox; // the box for a complete, transferred order
        std::vector<Act> acts;
        bool windowStays;
        bool halted;
    } cases[] = {
        {"not sent, Yes", false, {Act::Yes}, true, false},
        {"not sent, No", false, {Act::No}, false, true},
        {"not sent, Esc, then Yes", false, {Act::Escape, Act::Yes}, true, false},
        {"not sent, close request, then Yes", false, {Act::CloseRequest, Act::Yes}, true, false},
        {"not sent, Esc and close request, then No",
         false,
         {Act::Escape, Act::CloseRequest, Act::No},
         false,
         true},
        {"sent, Yes", true, {Act::Yes}, false, false},
        {"sent, No", true, {Act::No}, false, false},
        {"sent, Esc and close request, then Yes",
         true,
         {Act::Escape, Act::CloseRequest, Act::Yes},
         false,
         false},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        setMessageBoxes(nullptr); // the real dialogs
        process.halts.clear();
        if (c.sentBox) {
            FillForm();
            PassChallenge();
            OrderTransferred = true;
        } else {
            OrderTransferred = false;
        }
        QStringList stillOpenAfter;
        std::size_t next = 0;
        // Looks for the box a while, and acts on it; gives up (and the checks below fail) if none comes.
        QDeadlineTimer patience(5000);
        std::function<void()> act = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (!patience.hasExpired())
                    QTimer::singleShot(10, act);
                return;
            }
            const Act a = c.acts[next++];
            if (a == Act::Yes || a == Act::No) {
                box->button(a == Act::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
                return;
            }
            if (a == Act::Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
            QCoreApplication::processEvents();
            if (box->isVisible())
                stillOpenAfter << (a == Act::Escape ? "Esc" : "close");
            QTimer::singleShot(0, act);
        };
        QTimer::singleShot(0, act);
        FormOr->close();
        EXPECT_EQ(next, c.acts.size()) << c.what;
        EXPECT_EQ(stillOpenAfter.size(), qsizetype(c.acts.size() - 1))
            << c.what << ": " << stillOpenAfter.join(' ').toStdString();
        EXPECT_EQ(FormOr->isVisible(), c.windowStays) << c.what;
        EXPECT_EQ(process.halts, c.halted ? QList<int>{0} : QList<int>{}) << c.what;
    }
    setMessageBoxes(&boxes);
}

TEST_F(CloseConfirmation, PaintsAnUnansweredWordQuestion) {
    Click(FormOr->RadioBLomberk);
    FormOr->close();
    EXPECT_TRUE(IsRed(FormOr->LabelWord));
    EXPECT_TRUE(WordAnswerMissing);
    Click(FormOr->RadioBTiborne);
    FormOr->close();
    EXPECT_FALSE(WordAnswerMissing);
}

} // namespace
