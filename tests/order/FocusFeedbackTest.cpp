// What a screen reader hears after the form's checks, through the accessibility events that every
// platform's bridge receives: where the focus lands, and the name and description of that control at the
// moment the focus arrives (what a Windows screen reader reads on a focus change). And every
// announcement also goes to the system's notifications, on the order window.
#include "AccessibilityRecorder.h"
#include "ProgramFixture.h"

#include "app/Announcer.h"
#include "order/ChallengeCodes.h"
#include "order/CodeSpeech.h"
#include "order/URedAzo.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>
#include <vector>

namespace {

const QString NeedsAttention = QStringLiteral("Da controllare - Needs attention: ");
const QString NameReason = QStringLiteral("nome e cognome sono obbligatori - name and surname are required");
const QString RepeatReason = QStringLiteral("ripetere lo stesso indirizzo - repeat the same address");
const QString ProductReason = QStringLiteral("scegliere un prodotto - choose a product");

QString ShownSpelledCode() {
    return SpelledCode(QLatin1String(PictureCode(ChallengeIndex)));
}

class FocusFeedback : public ProgramTest {
public:
    struct Case {
        const char* what;
        std::function<void(FocusFeedback&)> prepare;
        QWidget* (*field)();                  // where the focus must land
        QString name;                         // what the field is called there
        std::function<QString()> description; // and what it says is wrong
    };

    // Prepares each case in a fresh program, then presses `control` as a keyboard user does (the focus
    // on it, Space) under the recorder, and checks what is heard.
    void Check(const std::vector<Case>& cases, QAbstractButton* (*control)()) {
        for (const Case& c : cases) {
            TearDown();
            SetUp();
            c.prepare(*this);
            control()->setFocus();
            AccessibilityRecorder recorder;
            RecordingNotifications notifications;
            QTest::keyClick(control(), Qt::Key_Space);

            const qsizetype focus = recorder.lastFocus();
            ASSERT_GE(focus, 0) << c.what << ": no focus event";
            const HeardEvent& heard = recorder.events[focus];
            EXPECT_EQ(heard.object, c.field()->objectName()) << c.what;
            EXPECT_EQ(heard.name, c.name) << c.what;
            EXPECT_EQ(heard.description, c.description()) << c.what;
            EXPECT_EQ(QApplication::focusWidget(), c.field()) << c.what;
            // The focus moved last: no handler ran after it and nothing else changed, and the sentence
            // that names every field needing attention follows it. (Qt tells the new state of a pressed
            // tick box once its handler has run.)
            QStringList after;
            for (qsizetype i = focus + 1; i < recorder.events.size(); ++i) {
                const HeardEvent& event = recorder.events[i];
                if (!(event.type == QAccessible::StateChanged && event.object == control()->objectName()))
                    after << event.object;
            }
            EXPECT_TRUE(!after.isEmpty() && after.count("Announcer") == after.size())
                << c.what << ": " << after.join(' ').toStdString();
            const QString sentence = FormOr->findChild<Announcer*>()->lastAnnouncement();
            ASSERT_EQ(notifications.notified.size(), 1) << c.what;
            EXPECT_EQ(notifications.notified[0].window, FormOr) << c.what;
            EXPECT_EQ(notifications.notified[0].text, sentence) << c.what;
            EXPECT_TRUE(sentence.startsWith("Da controllare: ")) << c.what << ": " << sentence.toStdString();
        }
    }
};

QWidget* NameField() {
    return FormOr->EdN1;
}
QWidget* SurnameField() {
    return FormOr->EdCgn1;
}
QWidget* MailField() {
    return FormOr->EdMail;
}
QWidget* RepeatField() {
    return FormOr->EdMail2;
}
QWidget* FirstProduct() {
    return FormOr->RadioBKestola;
}
QWidget* WordYes() {
    return FormOr->RadioBsi;
}
QWidget* CodeBox() {
    return FormOr->EdRis;
}
QWidget* TickBox() {
    return FormOr->CheckBoxPriv;
}

std::function<QString()> Says(const QString& reason) {
    return [reason] {
        return NeedsAttention + reason;
    };
}

TEST_F(FocusFeedback, ARefusedSendPutsTheFocusOnTheFirstFaultWhichSaysWhatIsWrong) {
    const QString name = "Nome - Name";
    const QString mail = "Indirizzo e-mail - E-mail address";
    const QString repeat = "Ripeti l'indirizzo e-mail - Rewrite the e-mail address";
    const QString code = "Casella del codice - Code box";
    const std::vector<Case> cases = {
        {"name empty",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdN1->clear();
         },
         NameField, name, Says(NameReason)},
        {"a dot out of place (the verifier's message)",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdMail->setText("mario..rossi@example.it");
             FormOr->EdMail2->setText("mario..rossi@example.it");
         },
         MailField, mail, Says("Invalid character!")},
        {"no domain portion (the verifier's message)",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdMail->setText("mario@xit");
             FormOr->EdMail2->setText("mario@xit");
         },
         MailField, mail, Says("Missing domain portion (.com,.net,etc)")},
        {"an upper-case letter (the case check's message)",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdMail->setText("Mario@x.it");
             FormOr->EdMail2->setText("Mario@x.it");
         },
         MailField, mail, Says("Use lowercase!")},
        {"both addresses empty",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdMail->clear();
             FormOr->EdMail2->clear();
         },
         MailField, mail, Says("Data to small!")},
        {"repetition empty",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdMail2->clear();
         },
         RepeatField, repeat, Says(RepeatReason)},
        {"repetition differing in case (emptied at the press)",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdMail2->setText("mario.Rossi@example.it");
         },
         RepeatField, repeat, Says(RepeatReason)},
        {"Word question unanswered",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             Click(FormOr->RadioBsi);
         },
         WordYes, QString::fromUtf8("SI', sul mio PC è installato MSWord."),
         Says(QString::fromUtf8("rispondere se MS Word è installato - answer whether MS Word is installed"))},
        {"wrong code: the code box, which spells the picture's code again",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdRis->setText("nope");
         },
         CodeBox, code,
         [] {
             return NeedsAttention + "copiare il codice - copy the code. " + ShownSpelledCode();
         }},
        {"no code shown yet: the tick box that shows one",
         [](FocusFeedback& t) {
             t.FillForm();
             Click(FormOr->RadioBKestola);
             Click(FormOr->RadioBsi);
         },
         TickBox,
         "Mostra il codice da copiare nella casella del codice - Show the code to copy into the code box",
         Says("spuntare per avere il codice - tick to get the code")},
        // Several faults: the first in reading order, top to bottom and left to right.
        {"surname empty and wrong code",
         [](FocusFeedback& t) {
             t.FillWordOrder();
             FormOr->EdCgn1->clear();
             FormOr->EdRis->setText("nope");
         },
         SurnameField, "Cognome - Surname", Says(NameReason)},
        {"no product and no code",
         [](FocusFeedback&) {
             TypeForm(
                 {.mail = "mario.rossi@example.it", .mail2 = "mario.rossi@example.it", .product = false});
         },
         FirstProduct, FormOr->RadioBKestola->text(), Says(ProductReason)},
        {"nothing filled", [](FocusFeedback&) {}, NameField, name, Says(NameReason)},
    };
    Check(cases, [] { return static_cast<QAbstractButton*>(FormOr->Button1); });
}

TEST_F(FocusFeedback, ATickThatStopsPutsTheFocusOnTheFirstFault) {
    const std::vector<Case> cases = {
        {"surname missing: both name fields emptied", [](FocusFeedback&) { TypeForm({.surname = nullptr}); },
         NameField, "Nome - Name", Says(NameReason)},
        {"two different addresses", [](FocusFeedback&) { TypeForm({.mail2 = "a@c.it"}); }, RepeatField,
         "Ripeti l'indirizzo e-mail - Rewrite the e-mail address", Says(RepeatReason)},
        {"empty address (the verifier's message)",
         [](FocusFeedback&) { TypeForm({.mail = nullptr, .mail2 = nullptr}); }, MailField,
         "Indirizzo e-mail - E-mail address", Says("Data to small!")},
        {"no product", [](FocusFeedback&) { TypeForm({.product = false}); }, FirstProduct,
         FormOr->RadioBKestola->text(), Says(ProductReason)},
    };
    Check(cases, [] { return static_cast<QAbstractButton*>(FormOr->CheckBoxPriv); });
}

TEST_F(FocusFeedback, AFieldThatHasTheFocusAlreadyIsReadAgain) {
    FillForm();
    PassChallenge(); // the focus stays in the code box
    FormOr->EdRis->setText("nope");
    AccessibilityRecorder recorder;
    FormOr->Button1->click(); // a click that leaves the focus where it is
    const qsizetype focus = recorder.lastFocus();
    ASSERT_GE(focus, 0);
    EXPECT_EQ(recorder.events[focus].object, "EdRis");
    EXPECT_EQ(recorder.events[focus].description,
              NeedsAttention + "copiare il codice - copy the code. " + ShownSpelledCode());
    EXPECT_TRUE(FormOr->EdRis->hasFocus());
}

TEST_F(FocusFeedback, BothAddressFieldsCarryTheMessageWhileTheirLabelsAreRed) {
    Type(FormOr->EdN1, "Mario");
    Type(FormOr->EdCgn1, "Rossi");
    Click(FormOr->RadioBTorvIta);
    Click(FormOr->CheckBoxPriv); // both addresses empty: "Data to small!"
    EXPECT_EQ(FormOr->EdMail->accessibleDescription(), NeedsAttention + "Data to small!");
    EXPECT_EQ(FormOr->EdMail2->accessibleDescription(), NeedsAttention + "Data to small!");
    // Typing the address restores its label and empties the message: the repetition, still red, says
    // what it still needs.
    Type(FormOr->EdMail, "m");
    EXPECT_TRUE(FormOr->EdMail->accessibleDescription().isEmpty());
    EXPECT_EQ(FormOr->EdMail2->accessibleDescription(), NeedsAttention + RepeatReason);
    Type(FormOr->EdMail2, "m");
    EXPECT_TRUE(FormOr->EdMail2->accessibleDescription().isEmpty());
}

TEST_F(FocusFeedback, TheCodeShownIsSpelledOnTheCodeBoxWhereTheFocusLands) {
    FillForm();
    {
        AccessibilityRecorder recorder;
        RecordingNotifications notifications;
        Click(FormOr->CheckBoxPriv);
        const qsizetype focus = recorder.lastFocus();
        ASSERT_GE(focus, 0);
        EXPECT_EQ(recorder.events[focus].object, "EdRis");
        EXPECT_EQ(recorder.events[focus].name, "Casella del codice - Code box");
        EXPECT_EQ(recorder.events[focus].description, ShownSpelledCode());
        ASSERT_EQ(notifications.notified.size(), 1);
        EXPECT_EQ(notifications.notified[0].text, "Codice da copiare - Code to copy: " + ShownSpelledCode());
        EXPECT_EQ(notifications.notified[0].window, FormOr);
    }
    // After a refused code the code row stays marked: the next code shown comes with the request.
    Type(FormOr->EdRis, "x");
    Click(FormOr->Button1);
    Click(FormOr->CheckBoxPriv); // untick
    AccessibilityRecorder recorder;
    Click(FormOr->CheckBoxPriv);
    const qsizetype focus = recorder.lastFocus();
    ASSERT_GE(focus, 0);
    EXPECT_EQ(recorder.events[focus].object, "EdRis");
    EXPECT_EQ(recorder.events[focus].description,
              NeedsAttention + "copiare il codice - copy the code. " + ShownSpelledCode());
}

TEST_F(FocusFeedback, EveryAnnouncementIsAlsoASystemNotificationOnTheOrderWindow) {
    RecordingNotifications notifications;
    QStringList announced;
    RecordAnnouncements(announced);
    QApplication::clipboard()->setText(QString::fromUtf8("Li \xe6\x98\x8e"));
    FormOr->EdN1->paste();  // a character refused
    Click(FormOr->Button1); // a refused send
    FormOr->EdN1->clear();
    FillForm();
    Click(FormOr->CheckBoxPriv); // the code shown
    ASSERT_EQ(announced.size(), 3);
    QStringList notified;
    for (const auto& notification : notifications.notified) {
        notified << notification.text;
        EXPECT_EQ(notification.window, FormOr);
    }
    EXPECT_EQ(notified, announced);
}

} // namespace
