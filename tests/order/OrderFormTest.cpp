// The order window at start, its change handlers, the toolkit event rules it relies on, what its entry
// fields accept, and the error box for an error that escapes a handler.
#include "ProgramFixture.h"

#include "app/ApplicationTitle.h"
#include "app/FormSet.h"
#include "mailcheck/UnVerMail.h"
#include "order/ChallengeCodes.h"
#include "order/CodeSpeech.h"
#include "order/Text1252.h"
#include "order/URedAzo.h"
#include "transfer/UnFTP.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

namespace {

using OrderFormStart = ProgramTest;

TEST_F(OrderFormStart, ShowsTheEmptyFormWithEveryStateValueAtZero) {
    for (QLineEdit* edit :
         {FormOr->EdN1, FormOr->EdCgn1, FormOr->EdMail, FormOr->EdMail2, FormOr->EdRis, FormOr->EdProdQRB,
          FormOr->EdAllDtHs, FormOr->EdN2, FormOr->EdAdr, FormOr->EdCity, FormOr->EdCountry})
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    for (int row = 0; row < 10; ++row)
        EXPECT_FALSE(FormOr->ProductButton(row)->isChecked());
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{FormOr->LabelWord, FormOr->RadioBsi, FormOr->RadioBno,
                                         FormOr->Bevel5, FormOr->EdProdQRB, FormOr->EdAllDtHs})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    for (int picture = 2; picture <= 9; ++picture)
        EXPECT_FALSE(FormOr->PictureBox(picture)->isVisible());
    EXPECT_TRUE(FormOr->LabMail->text().isEmpty());
    EXPECT_TRUE(FormOr->EdN1->hasFocus());
    EXPECT_FALSE(FormOr->CheckBoxPriv->isChecked());
    EXPECT_TRUE(FormOr->Button1->isEnabled());
    EXPECT_FALSE(MailValid || MailHasUpper || WordAnswerMissing || ChallengePassed);
    EXPECT_EQ(ChallengeIndex, 0);
    EXPECT_TRUE(RedLabels().isEmpty());
    EXPECT_EQ(FormOr->frameGeometry().size(), QSize(524, 560));
    EXPECT_EQ(FormOr->windowTitle(),
              QStringLiteral("QRB SOFTWARE        KESTOLA:  ORDER FORM - MODULO D'ORDINE  "));
    // The other two forms exist and are never shown.
    EXPECT_FALSE(FormFTP->isVisible());
    EXPECT_FALSE(ForVerMail->isVisible());
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(topLevel.begin(), topLevel.end(), [](QWidget* w) { return w->isVisible(); }), 1);
}

// Font metrics of the Linux stand-ins: the offscreen platform of a Windows build under Wine draws without
// them (the screenshots of the Windows program show its vendor line instead).
#ifndef _WIN32
TEST_F(OrderFormStart, ShowsARealVendorsLineWhole) {
    // The demo values are short; a vendor's own are not.
    FormOr->ShowVendorLine(QStringLiteral("www.qrbsoftware.it"), QStringLiteral("ordini@qrbsoftware.it"));
    const QLabel* line = FormOr->Label11;
    EXPECT_EQ(line->text(), QStringLiteral("QRB SOFTWARE -  www.qrbsoftware.it  -  ordini@qrbsoftware.it"));
    EXPECT_GE(line->width(), line->sizeHint().width()) << "the line is cut short";
    EXPECT_LE(line->geometry().right(), FormOr->Bevel4->geometry().right()) << "the line leaves the window";
    EXPECT_EQ(line->pos(), QPoint(86, 482));
}
#endif

TEST_F(OrderFormStart, ActivationLetsAWaitingMessageRunOnceTheWindowHasItsSize) {
    // A message waiting while the window is first shown runs in the middle of the activation work as
    // well: the window already at its size, the message label not yet emptied, the focus not yet given.
    DestroyForms();
    ResetProgramState();
    CreateForms();
    WaitingMessage waiting([] {
        return QStringLiteral("%1x%2, label \"%3\", focus %4")
            .arg(FormOr->frameGeometry().width())
            .arg(FormOr->frameGeometry().height())
            .arg(FormOr->LabMail->text(), FormOr->EdN1->hasFocus() ? "in the name" : "elsewhere");
    });
    FormOr->LabMail->setText(QStringLiteral("from before"));
    FormOr->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormOr));
    QCoreApplication::processEvents();
    waiting.stop();
    const std::string seen = waiting.seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waiting.seen.contains(QStringLiteral("524x560, label \"from before\", focus elsewhere")))
        << seen;
    EXPECT_EQ(waiting.seen.last(), QStringLiteral("524x560, label \"\", focus in the name")) << seen;
}

TEST_F(OrderFormStart, ActivationWorkRunsOnceOnly) {
    // Another window takes the activation and gives it back, as every box does.
    FormOr->SetLabMailText("Data to small!");
    FormOr->EdMail->setFocus();
    FormOr->resize(600, 600);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    FormOr->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormOr));
    EXPECT_EQ(FormOr->LabMail->text(), QStringLiteral("Data to small!"));
    EXPECT_TRUE(FormOr->EdMail->hasFocus());
    EXPECT_EQ(FormOr->size(), QSize(600, 600));
}

TEST_F(OrderFormStart, NoEditChoiceOrUntickResetsTheOrderState) {
    const std::pair<const char*, std::function<void()>> events[] = {
        {"a product chosen",
         [] {
             ProgramTest::Click(FormOr->RadioBLomberk);
         }},
        {"another product chosen",
         [] {
             ProgramTest::Click(FormOr->RadioBTiborne);
         }},
        {"a Word answer ticked",
         [] {
             ProgramTest::Click(FormOr->RadioBno);
         }},
        {"the name typed",
         [] {
             ProgramTest::Type(FormOr->EdN1, "x");
         }},
        {"the surname typed",
         [] {
             ProgramTest::Type(FormOr->EdCgn1, "x");
         }},
        {"the address typed",
         [] {
             ProgramTest::Type(FormOr->EdMail, "x");
         }},
        {"the repetition typed",
         [] {
             ProgramTest::Type(FormOr->EdMail2, "x");
         }},
        {"the tick box unticked",
         [] {
             FormOr->CheckBoxPriv->setChecked(false);
         }},
    };
    Click(FormOr->RadioBLomberk);
    FormOr->CheckBoxPriv->blockSignals(true);
    FormOr->CheckBoxPriv->setChecked(true);
    FormOr->CheckBoxPriv->blockSignals(false);
    for (const auto& [what, event] : events) {
        MailValid = true;
        MailHasUpper = true;
        WordAnswerMissing = true;
        ChallengePassed = true;
        ChallengeIndex = 7;
        event();
        EXPECT_TRUE(MailValid && MailHasUpper && WordAnswerMissing && ChallengePassed) << what;
        EXPECT_EQ(ChallengeIndex, 7) << what;
    }
}

TEST(ApplicationTitle, KeepsTheFirstCharacterAndLowersTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/shop/PrRedAzo", "Prredazo"},
        {"C:/Programs/PRREDAZO.EXE", "Prredazo"},
        {"prRedAzo.exe", "prredazo"},
        {"/x/Pr.Red.Azo.exe", "Pr.red.azo"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitleFor(QString::fromLatin1(path)), QLatin1String(title)) << path;
}

// ---- Change handlers ----------------------------------------------------------------------------------

using ChangeHandlers = ProgramTest;

TEST_F(ChangeHandlers, RestoreOnlyTheirOwnLabels) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        QStringList stayRed;
    };
    const QStringList all = {"LabEdN1", "LabMail2", "LabMail3", "Label1", "Label6"};
    const std::vector<Case> cases = {
        {"name typed while the surname is empty", [] { ProgramTest::Type(FormOr->EdN1, "M"); }, all},
        {"surname typed after the name",
         [] {
             FormOr->EdN1->setText("M");
             ProgramTest::Type(FormOr->EdCgn1, "R");
         },
         {"LabMail2", "LabMail3", "Label1"}},
        {"name emptied",
         [] {
             FormOr->EdN1->setText("M");
             FormOr->EdN1->clear();
         },
         all},
        {"address typed", [] { ProgramTest::Type(FormOr->EdMail, "a"); }, {"LabEdN1", "LabMail3", "Label1"}},
        {"repeated address typed",
         [] { ProgramTest::Type(FormOr->EdMail2, "a"); },
         {"LabEdN1", "LabMail2", "Label1", "Label6"}},
        {"product code changed",
         [] { FormOr->EdProdQRB->setText("X"); },
         {"LabEdN1", "LabMail2", "LabMail3", "Label1"}},
    };
    for (const Case& c : cases) {
        for (QLineEdit* edit :
             {FormOr->EdN1, FormOr->EdCgn1, FormOr->EdMail, FormOr->EdMail2, FormOr->EdProdQRB})
            edit->clear();
        for (const QString& name : all)
            PaintRed(FormOr->findChild<QLabel*>(name));
        FormOr->SetLabMailText("Data to small!");
        c.edit();
        EXPECT_EQ(RedLabels(), c.stayRed) << c.what;
        const bool mailTyped = !FormOr->EdMail->text().isEmpty();
        EXPECT_EQ(FormOr->LabMail->text().isEmpty(), mailTyped) << c.what;
    }
}

TEST_F(ChangeHandlers, KeepTheCaptionColourWhenPaintingAndRestoring) {
    const QColor navy(0, 0, 128);
    EXPECT_EQ(FormOr->LabMail2->palette().color(QPalette::WindowText), navy);
    PaintRed(FormOr->LabMail2);
    EXPECT_EQ(FormOr->LabMail2->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(FormOr->LabMail2->palette().color(QPalette::WindowText), navy);
    Restore(FormOr->LabMail2);
    EXPECT_EQ(FormOr->LabMail2->palette().color(QPalette::Window), FormOr->palette().color(QPalette::Window));
    EXPECT_EQ(FormOr->LabMail2->palette().color(QPalette::WindowText), navy);
}

// ---- Event rules on the real widgets ----------------------------------------------------------------

using EventRules = ProgramTest;

TEST_F(EventRules, SettingTheSameTextRunsNothing) {
    FormOr->EdProdQRB->setText("X");
    PaintRed(FormOr->Label6);
    FormOr->EdProdQRB->setText("X");
    EXPECT_TRUE(IsRed(FormOr->Label6));
    FormOr->EdProdQRB->setText("Y");
    EXPECT_FALSE(IsRed(FormOr->Label6));
}

TEST_F(EventRules, UntickingByCodeRunsTheClickHandler) {
    FillForm();
    Click(FormOr->CheckBoxPriv);
    ASSERT_TRUE(FormOr->PictureBox(ChallengeIndex)->isVisible());
    FormOr->CheckBoxPriv->setChecked(false);
    EXPECT_FALSE(FormOr->PictureBox(ChallengeIndex)->isVisible());
}

TEST_F(EventRules, ClickingTheSelectedProductRunsNothing) {
    FillForm();
    Click(FormOr->CheckBoxPriv);
    const int shown = ChallengeIndex;
    Click(FormOr->RadioBTorvIta); // already selected
    EXPECT_TRUE(FormOr->CheckBoxPriv->isChecked());
    EXPECT_TRUE(FormOr->PictureBox(shown)->isVisible());
}

TEST_F(EventRules, TheCoveredCatalogueButtonDoesNothing) {
    FormOr->BitBCatalogo->setFocus();
    QTest::keyClick(FormOr->BitBCatalogo, Qt::Key_Space);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(FormOr->isVisible());
    EXPECT_TRUE(FormOr->EdN1->geometry().contains(FormOr->BitBCatalogo->geometry()));
}

// ---- What the entry fields accept -------------------------------------------------------------------

using EntryFields = ProgramTest;

TEST_F(EntryFields, ShowExactlyWhatTheOrderRecordWillCarry) {
    // Pasted into a name field and into an address field: what each then shows, and whether the name
    // field refused a character with a beep and an announcement.
    const struct {
        const char* pasted;
        const char* name;
        const char* mail;
        bool refused;
    } cases[] = {
        {"Mario\nRossi", "Mario Rossi", "Mario Rossi", false},
        {"Mario\r\n", "Mario", "Mario", false},
        {"a\tb", "a b", "a b", false},
        {"x\x01y", "xy", "xy", false},
        {"\xe2\x82\xac"
         "5",
         "\xe2\x82\xac"
         "5",
         "\xe2\x82\xac"
         "5",
         false}, // the euro sign is in the code page
        {"Jos\xc3\xa9 \xc5\x81ukasz", "Jos\xc3\xa9 Lukasz", "Jos\xc3\xa9 \xc5\x81ukasz",
         false}, // Ł: a stroke
        {"mario.\xc5\x82ukasz@example.it", "mario.lukasz@example.it", "mario.\xc5\x82ukasz@example.it",
         false},
        {"Erd\xc5\x91s \xc5\x9e"
         "ahin",
         "Erdos Sahin",
         "Erd\xc5\x91s \xc5\x9e"
         "ahin",
         false},                                     // marks dropped
        {"\xc7\x98", "\xc3\xbc", "\xc7\x98", false}, // u with diaeresis and acute keeps the diaeresis
        {"\xef\xbc\xa1\xef\xbc\xa2", "AB", "\xef\xbc\xa1\xef\xbc\xa2", false}, // full-width letters
        {"Jose\xcc\x81", "Jos\xc3\xa9", "Jose\xcc\x81", false},        // e and a separate accent: one letter
        {"\xef\xac\x81ne", "fine", "\xef\xac\x81ne", false},           // the fi ligature is two letters
        {"\xc4\xb2sselmeer", "IJsselmeer", "\xc4\xb2sselmeer", false}, // so is the Dutch IJ
        {"Li \xe6\x98\x8e", "Li ", "Li \xe6\x98\x8e", true},           // no letter of the code page is near
        {"\xf0\x9f\x98\x80x", "x", "\xf0\x9f\x98\x80x", true},         // nor beyond the BMP
        // A spacing accent is a blank and an accent: no letter to stand in for it.
        {"a\xcb\x98"
         "b",
         "ab",
         "a\xcb\x98"
         "b",
         true},
        // An invisible zero width no-break space is a character like any other, not a byte order mark.
        {"a\xef\xbb\xbf"
         "b",
         "ab",
         "a\xef\xbb\xbf"
         "b",
         true},
    };
    QStringList announced;
    RecordAnnouncements(announced);
    for (const auto& c : cases) {
        for (QLineEdit* edit : {FormOr->EdN1, FormOr->EdCgn1, FormOr->EdMail, FormOr->EdMail2}) {
            const bool nameField = edit == FormOr->EdN1 || edit == FormOr->EdCgn1;
            edit->clear();
            announced.clear();
            QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            edit->setFocus();
            edit->paste();
            EXPECT_EQ(edit->text(), QString::fromUtf8(nameField ? c.name : c.mail))
                << edit->objectName().toStdString() << " " << c.pasted;
            EXPECT_EQ(announced.size(), nameField && c.refused ? 1 : 0)
                << edit->objectName().toStdString() << " " << c.pasted;
        }
    }

    // The record carries what the field shows, byte for byte in its code page.
    FormOr->EdN1->clear();
    QApplication::clipboard()->setText(QString::fromUtf8("\xc5\x81ukasz"));
    FormOr->EdN1->paste();
    EXPECT_EQ(ToCp1252(FormOr->EdN1->text()), QByteArray("Lukasz"));
    // An address with a character the code page lacks is refused by both checks, never sent altered.
    FormOr->EdMail->setText(QString::fromUtf8("mario.\xc5\x82ukasz@example.it"));
    ForVerMail->BitBVerMailClick(ForVerMail->BitBVerMail);
    EXPECT_FALSE(MailValid);
    EXPECT_EQ(FormOr->LabMail->text(), QStringLiteral("Invalid character!"));
    CheckMailCase();
    EXPECT_TRUE(MailHasUpper);
}

// ---- Screen readers ---------------------------------------------------------------------------------

using ScreenReader = ProgramTest;

TEST_F(ScreenReader, HearsANameForEveryControlTheKeyboardReaches) {
    Click(FormOr->RadioBLomberk); // the Word answers become reachable too
    QStringList reached;
    QWidget* widget = FormOr->EdN1;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            ASSERT_TRUE(accessible);
            const QString name = accessible->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty()) << widget->objectName().toStdString();
            reached << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != FormOr->EdN1);
    EXPECT_TRUE(reached.contains("CheckBoxPriv") && reached.contains("RadioBno") &&
                reached.contains("RadioBLomberk") && reached.contains("Button1"))
        << reached.join(' ').toStdString();
    // The tick box has no caption: its name says what ticking it does, in Italian and then English.
    const QString tick = FormOr->CheckBoxPriv->accessibleName();
    EXPECT_TRUE(tick.contains("codice") && tick.contains("code") &&
                tick.indexOf("codice") < tick.indexOf(" - "))
        << tick.toStdString();
    FormOr->SetLabMailText("Invalid character!");
    EXPECT_EQ(FormOr->LabMail->accessibleName(), QStringLiteral("Invalid character!"));
}

TEST(CodeSpeech, SpellsEachCharacterWithItsCaseAndKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"Kx7Pm3", "K maiuscola, x minuscola, 7 cifra, P maiuscola, m minuscola, 3 cifra. "
                   "K capital letter, x small letter, 7 digit, P capital letter, m small letter, 3 digit."},
        {"p7kx2d", "p minuscola, 7 cifra, k minuscola, x minuscola, 2 cifra, d minuscola. "
                   "p small letter, 7 digit, k small letter, x small letter, 2 digit, d small letter."},
        {"", ""},
    };
    for (const auto& [code, spelled] : cases)
        EXPECT_EQ(SpelledCode(QLatin1String(code)), QLatin1String(spelled)) << code;
}

TEST_F(OrderFormStart, DrawsTheCodePicturesFromTheirLargerCopiesOnDenserScreens) {
    const auto widths = [] {
        QList<int> sizes;
        for (int picture = FirstPicture; picture <= LastPicture; ++picture)
            sizes << FormOr->PictureBox(picture)->pixmap().width();
        return sizes;
    };
    const QList<int> designed = widths();
    FormOr->UseSharpPictures(2.0);
    for (int picture = FirstPicture; picture <= LastPicture; ++picture) {
        EXPECT_EQ(FormOr->PictureBox(picture)->pixmap().size(), QSize(240, 72)) << picture;
        EXPECT_EQ(FormOr->PictureBox(picture)->size(), QSize(97, picture == 2 ? 31 : 30)) << picture;
    }
    FormOr->UseSharpPictures(1.0); // back on a screen of one pixel per point
    EXPECT_EQ(widths(), designed);
    EXPECT_EQ(designed, QList<int>(8, 120));
}

TEST_F(ScreenReader, HearsTheCodeOfThePictureShownAndOnlyWhileItIsShown) {
    QStringList announced;
    RecordAnnouncements(announced);
    FillForm();
    Click(FormOr->CheckBoxPriv);
    ASSERT_GE(ChallengeIndex, FirstPicture);
    const QString spelled = SpelledCode(QLatin1String(PictureCode(ChallengeIndex)));
    EXPECT_EQ(FormOr->EdRis->accessibleDescription(), spelled);
    EXPECT_EQ(FormOr->PictureBox(ChallengeIndex)->accessibleDescription(), spelled);
    EXPECT_EQ(announced, QStringList{"Codice da copiare - Code to copy: " + spelled});
    EXPECT_TRUE(FormOr->EdRis->hasFocus());
    for (int picture = FirstPicture; picture <= LastPicture; ++picture) {
        if (picture != ChallengeIndex) {
            EXPECT_TRUE(FormOr->PictureBox(picture)->accessibleDescription().isEmpty());
        }
    }

    // Hidden by a product change: nothing left to hear.
    Click(FormOr->RadioBTiborne);
    EXPECT_TRUE(FormOr->EdRis->accessibleDescription().isEmpty());
    for (int picture = FirstPicture; picture <= LastPicture; ++picture)
        EXPECT_TRUE(FormOr->PictureBox(picture)->accessibleDescription().isEmpty());
}

// ---- Errors that escape a handler -------------------------------------------------------------------

using EscapedErrors = ProgramTest;

TEST_F(EscapedErrors, AreShownInTheErrorBoxAndTheWindowStaysUsable) {
    // A time format whose seventh character is the separator: "a.m. 2:07:33".
    regional.formats.longTime = {false, ":", true, true, "a.m.", "p.m."};
    clock.time.hour = 2;
    FillForm();
    Click(FormOr->CheckBoxPriv);

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("':' is not a valid integer value"));
    EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle());
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
    EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::Ok);
    // Everything up to the pick was done; no picture, and the box stays ticked.
    EXPECT_EQ(ChallengeIndex, 0);
    EXPECT_TRUE(FormOr->CheckBoxPriv->isChecked());
    for (int picture = 2; picture <= 9; ++picture)
        EXPECT_FALSE(FormOr->PictureBox(picture)->isVisible());

    Type(FormOr->EdN1, QStringLiteral(" jr"));
    EXPECT_EQ(FormOr->EdN1->text(), QStringLiteral("Mario jr"));
    EXPECT_TRUE(FormOr->isVisible());
}

// ---- Keyboard ---------------------------------------------------------------------------------------

using TabOrder = ProgramTest;

TEST_F(TabOrder, VisitsTheSelectedProductOnly) {
    const auto tabFrom = [](QWidget* start) {
        start->setFocus();
        QTest::keyClick(start, Qt::Key_Tab);
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    // No product chosen yet: the first product takes the focus, and nothing is chosen by that.
    EXPECT_EQ(tabFrom(FormOr->BitBCatalogo), "RadioBKestola");
    EXPECT_TRUE(FormOr->EdProdQRB->text().isEmpty());
    EXPECT_EQ(tabFrom(FormOr->RadioBKestola), "Button1");
    Click(FormOr->RadioBVentaro);
    EXPECT_EQ(tabFrom(FormOr->BitBCatalogo), "RadioBVentaro");
    EXPECT_EQ(tabFrom(FormOr->RadioBVentaro), "Button1");
    EXPECT_EQ(tabFrom(FormOr->EdCgn1), "CheckBoxPriv"); // hidden fields and the panel take no focus
    Click(FormOr->RadioBTiborne);
    EXPECT_EQ(tabFrom(FormOr->EdCgn1), "RadioBTiborne");
    EXPECT_EQ(tabFrom(FormOr->RadioBTiborne), "CheckBoxPriv");
    EXPECT_EQ(tabFrom(FormOr->BitBCatalogo), "Button1");
}

TEST_F(TabOrder, ReturnPressesTheFocusedPushButtonButNeverSendsFromAField) {
    // An empty form: a press of the send button paints the name label red.
    for (QLineEdit* edit : {FormOr->EdN1, FormOr->EdMail, FormOr->EdRis}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        EXPECT_TRUE(RedLabels().isEmpty()) << edit->objectName().toStdString();
    }
    FormOr->Button1->setFocus();
    // A held key's repeats press nothing more.
    QStringList announced;
    RecordAnnouncements(announced);
    QTest::keyPress(FormOr->Button1, Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(FormOr->Button1, &again);
    }
    QTest::keyRelease(FormOr->Button1, Qt::Key_Return);
    EXPECT_TRUE(RedLabels().contains("LabEdN1"));
    EXPECT_TRUE(FormOr->Button1->isEnabled());
    EXPECT_EQ(announced.size(), 1) << "one press, one refusal";
    // The covered catalogue button has nothing to press.
    FormOr->BitBCatalogo->setFocus();
    QTest::keyClick(FormOr->BitBCatalogo, Qt::Key_Return);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(TabOrder, AHeldReturnPressesTheFocusedButtonOnce) {
    // What each press does, counted on the button itself: a held key's repeats press nothing, whether
    // the press is refused (the send button, on an empty form) or does nothing (the covered button).
    for (QPushButton* button : {FormOr->Button1, FormOr->BitBCatalogo}) {
        int presses = 0;
        const QMetaObject::Connection counting =
            QObject::connect(button, &QAbstractButton::clicked, [&presses] { ++presses; });
        const int sequences = machine.addressReads;
        button->setFocus();
        QTest::keyPress(button, Qt::Key_Return);
        for (int repeat = 0; repeat < 3; ++repeat) {
            // As a held key arrives: each repeat a release and a press, both marked as repeats.
            for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent again(type, Qt::Key_Return, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(button, &again);
            }
        }
        QTest::keyRelease(button, Qt::Key_Return);
        QObject::disconnect(counting);
        EXPECT_EQ(presses, 1) << button->objectName().toStdString();
        EXPECT_EQ(machine.addressReads - sequences, button == FormOr->Button1 ? 1 : 0)
            << button->objectName().toStdString() << ": send sequences run";
    }
}

TEST_F(TabOrder, BeforeTheFirstChoiceArrowsMoveAlongTheListAndSpaceChooses) {
    FormOr->BitBCatalogo->setFocus();
    QTest::keyClick(FormOr->BitBCatalogo, Qt::Key_Tab);
    ASSERT_TRUE(FormOr->RadioBKestola->hasFocus());
    QTest::keyClick(FormOr->RadioBKestola, Qt::Key_Down);
    QTest::keyClick(FormOr->RadioBPlumatto, Qt::Key_Down);
    EXPECT_TRUE(FormOr->RadioBVentaro->hasFocus());
    EXPECT_TRUE(FormOr->EdProdQRB->text().isEmpty()) << "moving along the list chooses nothing";
    PaintRed(FormOr->Label1);
    QTest::keyClick(FormOr->RadioBVentaro, Qt::Key_Space);
    // The product's own handler ran, as for a click.
    EXPECT_TRUE(FormOr->RadioBVentaro->isChecked());
    EXPECT_EQ(FormOr->EdProdQRB->text(), QStringLiteral("KESTOLA-VENTARO"));
    EXPECT_FALSE(IsRed(FormOr->Label1));
    EXPECT_TRUE(FormOr->RadioBsi->isVisible());
    // From now on only the chosen product takes the focus with Tab.
    EXPECT_EQ(FormOr->RadioBKestola->focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(TabOrder, LetsTheArrowKeysMoveTheProductChoice) {
    Click(FormOr->RadioBVentaro);
    FormOr->RadioBVentaro->setFocus();
    QTest::keyClick(FormOr->RadioBVentaro, Qt::Key_Down);
    EXPECT_TRUE(FormOr->RadioBLomberk->isChecked());
    EXPECT_EQ(FormOr->EdProdQRB->text(), QStringLiteral("KESTOLA-Lomberk"));
}
} // namespace
