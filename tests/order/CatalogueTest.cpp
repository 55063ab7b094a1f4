// Choosing a product and answering the Word question.
#include "ProgramFixture.h"

#include "order/Catalogue.h"
#include "order/URedAzo.h"

namespace {

using Catalogue = ProgramTest;

TEST_F(Catalogue, EachProductStoresItsCodeAndShowsTheWordQuestionForItsOwn) {
    // Each row gives the button's object name, its label text, the count of padding spaces, the
    // size shown after them, the code the click stores in EdProdQRB, and whether the yes/no
    // question is shown for that product.
    const struct {
        const char* button;
        const char* text; // UTF-8
        int spaces;
        const char* size;
        const char* code;
        bool word;
    } rows[] = {
        {"RadioBKestola", "KESTOLA Lettore vocale della lingua italiana (con sintesi vocale TTS italiano)", 1,
         "700 Mb", "KESTOLA-Lettore-vocale-della-lingua-italiana", true},
        {"RadioBPlumatto", "KESTOLA PLUMATTO (soft.per didattica con sintesi vocale TTS italiano)", 4,
         "900 Mb", "KESTOLA-PLUMATTO", true},
        {"RadioBVentaro", "KESTOLA VENTARO (con sintesi vocale TTS italiano)", 39, "750 Mb",
         "KESTOLA-VENTARO", true},
        {"RadioBLomberk", "KESTOLA Lomberk (con sintesi vocale TTS italiano)", 41, "750 Mb",
         "KESTOLA-Lomberk", true},
        {"RadioBTorvIta", "PLUMATTO TORVANE (in italiano)", 56, "40 Mb", "PLUMATTO-TORVANE-(italiano)",
         false},
        {"RadioBTorvIng", "PLUMATTO TORVANE (english language)", 44, "40 Mb", "PLUMATTO-TORVANE-(English)",
         false},
        {"RadioBTorvFra",
         "PLUMATTO TORVANE (language fran\xc3\xa7"
         "aises)",
         39, "40 Mb", "PLUMATTO-TORVANE-(francaises)", false},
        {"RadioBTorvEsp", "PLUMATTO TORVANE (en espa\xc3\xb1ol)", 53, "40 Mb", "PLUMATTO-TORVANE-(Espanol)",
         false},
        {"RadioBDruvella", "KESTOLA DRUVELLA (con sintesi vocale TTS italiano)", 29, "750 Mb",
         "KESTOLA-DRUVELLA", false},
        {"RadioBTiborne", "KESTOLA TIBORNE (Tastiera virtuale su schermo)", 25, "20 Mb", "KESTOLA-TIBORNE",
         false},
    };
    // Rows must be in the same order as the buttons ProductButton returns; ASSERT stops at the
    // first mismatch.
    int row = 0;
    for (const auto& r : rows) {
        QRadioButton* button = FormOr->ProductButton(row);
        ASSERT_EQ(button->objectName(), QLatin1String(r.button));
        // The label is text, then padding spaces, then size; the first row has one space before
        // "700 Mb".
        EXPECT_EQ(button->text(),
                  QString::fromUtf8(r.text) + QString(r.spaces, QLatin1Char(' ')) + QLatin1String(r.size))
            << r.button;
        // Buttons stand 18 pixels apart from y = 180, so the last row, row 9, sits at y = 342.
        EXPECT_EQ(button->geometry(), QRect(32, 180 + 18 * row, 433, 17)) << r.button;
        // Both labels are painted red before each click, so the check below shows that choosing a
        // product restores them.
        PaintRed(FormOr->Label1);
        PaintRed(FormOr->Label6);
        Click(button);
        EXPECT_TRUE(button->isChecked()) << r.button;
        EXPECT_EQ(FormOr->EdProdQRB->text(), QLatin1String(r.code)) << r.button;
        EXPECT_FALSE(IsRed(FormOr->Label1) || IsRed(FormOr->Label6)) << r.button;
        // The question's label, both answers and the bevel are shown together, for the first four
        // rows only.
        for (QWidget* part : std::initializer_list<QWidget*>{FormOr->LabelWord, FormOr->RadioBsi,
                                                             FormOr->RadioBno, FormOr->Bevel5})
            EXPECT_EQ(part->isVisible(), r.word) << r.button << " " << part->objectName().toStdString();
        ++row;
    }
}

// Clicking an already ticked "no" unticks it and leaves no answer. So the two answers can both be
// empty, unlike an exclusive radio group.
TEST_F(Catalogue, TheWordAnswersAreAYesNoChoiceThatMayStayEmpty) {
    Click(FormOr->RadioBVentaro);
    PaintRed(FormOr->LabelWord);
    Click(FormOr->RadioBsi);
    EXPECT_TRUE(FormOr->RadioBsi->isChecked());
    EXPECT_FALSE(IsRed(FormOr->LabelWord));
    Click(FormOr->RadioBno);
    EXPECT_FALSE(FormOr->RadioBsi->isChecked());
    EXPECT_TRUE(FormOr->RadioBno->isChecked());
    PaintRed(FormOr->LabelWord);
    Click(FormOr->RadioBno);
    EXPECT_FALSE(FormOr->RadioBsi->isChecked() || FormOr->RadioBno->isChecked());
    EXPECT_FALSE(IsRed(FormOr->LabelWord)); // restored on every change, also to no answer
}

TEST_F(Catalogue, AWordAnswerLetsAWaitingPressRunBeforeItRestoresTheQuestion) {
    // The question was marked by a refused press; the customer ticks "SI", or takes it back, while a
    // press of the send button waits in the queue. That press runs inside the answer's handler, after
    // the other answer was unticked and before the handler restores the question's label, which the
    // handler then restores over whatever the press painted.
    const struct {
        const char* what;
        bool ticked; // SI before the click
        const char* seenByThePress;
    } cases[] = {
        {"an answer ticked", false, "SI ticked, NO unticked, question red"},
        {"the answer taken back", true, "SI unticked, NO unticked, question red"},
    };
    for (const auto& c : cases) {
        // Each case runs in a fresh program.
        TearDown();
        SetUp();
        Click(FormOr->RadioBKestola);
        Click(c.ticked ? FormOr->RadioBsi : FormOr->RadioBno);
        PaintRed(FormOr->LabelWord);
        // The change in machine.addressReads shows the waiting press was handled exactly once
        // during the click.
        const int sequences = machine.addressReads;
        QStringList seen;
        QObject::connect(FormOr->Button1, &QAbstractButton::pressed, [&seen] {
            seen << QStringLiteral("SI %1, NO %2, question %3")
                        .arg(FormOr->RadioBsi->isChecked() ? "ticked" : "unticked",
                             FormOr->RadioBno->isChecked() ? "ticked" : "unticked",
                             IsRed(FormOr->LabelWord) ? "red" : "restored");
        });
        // The press is only queued here. The click on "SI" then runs it inside the answer's
        // handler, which is why the press still sees the question red.
        PostClick(FormOr->Button1);
        Click(FormOr->RadioBsi);
        EXPECT_EQ(seen, QStringList{c.seenByThePress}) << c.what;
        EXPECT_EQ(machine.addressReads - sequences, 1)
            << c.what << ": the press was refused inside the handler";
        // After the queue is drained, nothing runs a second time, and the handler's restore of the
        // label stands.
        QCoreApplication::processEvents();
        EXPECT_EQ(seen.size(), 1) << c.what;
        EXPECT_FALSE(IsRed(FormOr->LabelWord)) << c.what;
    }
}

// Switching to a product without the question hides the answers but leaves "SI" ticked, and it
// shows again ticked with the first product.
TEST_F(Catalogue, HidingTheQuestionKeepsTheAnswer) {
    Click(FormOr->RadioBVentaro);
    Click(FormOr->RadioBsi);
    Click(FormOr->RadioBTorvFra);
    EXPECT_FALSE(FormOr->RadioBsi->isVisible());
    EXPECT_TRUE(FormOr->RadioBsi->isChecked());
    Click(FormOr->RadioBVentaro);
    EXPECT_TRUE(FormOr->RadioBsi->isVisible());
    EXPECT_TRUE(FormOr->RadioBsi->isChecked());
}

// With the challenge passed, choosing another product unticks the tick box and hides the picture.
// ChallengePassed and the typed code in EdRis stay.
TEST_F(Catalogue, AnotherProductWithdrawsTheShownPictureButKeepsThePassedCode) {
    FillForm();
    PassChallenge();
    const int shown = ChallengeIndex;
    Click(FormOr->RadioBDruvella);
    EXPECT_FALSE(FormOr->CheckBoxPriv->isChecked());
    EXPECT_FALSE(FormOr->PictureBox(shown)->isVisible());
    EXPECT_TRUE(ChallengePassed);
    EXPECT_FALSE(FormOr->EdRis->text().isEmpty());
}

} // namespace
