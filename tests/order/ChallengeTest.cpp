// The code-picture challenge: the generator, the time digit, the pick, the tick box and the code box;
// and the two e-mail checks that the tick runs.
#include "ProgramFixture.h"

#include "mailcheck/UnVerMail.h"
#include "order/Challenge.h"
#include "order/ChallengeCodes.h"
#include "order/CodeSpeech.h"
#include "order/URedAzo.h"

#include <QTest>

#include <map>
#include <string>

namespace {

// Applies the generator's step, state * 134775813 + 1 with unsigned wrap-around, a given number of
// times from 0. For example, StateAfter(1) is 1 and StateAfter(2) is 134775814.
std::uint32_t StateAfter(int draws) {
    std::uint32_t state = 0;
    for (int i = 0; i < draws; ++i)
        state = state * 134775813u + 1u;
    return state;
}

// Each Draw advances the state by exactly one step, so eleven draws from 0 must end at
// StateAfter(11).
TEST(Generator, DrawsTheKnownSequenceFromZero) {
    RandSeed = 0;
    std::vector<int> draws;
    for (int i = 0; i < 11; ++i)
        draws.push_back(Draw(8));
    EXPECT_EQ(draws, (std::vector<int>{0, 0, 6, 1, 2, 5, 2, 1, 2, 3, 0}));
    EXPECT_EQ(RandSeed, StateAfter(11));
}

TEST(Generator, FirstPickDependsOnTheTimeDigitAndTheSecondGoesOn) {
    // For each time digit, the picture the first pick returns from seed 0 and the draws it spends.
    // For example, digit 0 gives picture 6 after 11 draws and digit 9 gives picture 8 after 20.
    const struct {
        int picture;
        int draws;
    } firstPick[10] = {{6, 11}, {7, 11}, {8, 11}, {9, 11}, {8, 13},
                       {9, 13}, {8, 15}, {9, 15}, {9, 18}, {8, 20}};
    for (int digit = 0; digit <= 9; ++digit) {
        RandSeed = 0;
        EXPECT_EQ(PickPicture(digit), firstPick[digit].picture) << "digit " << digit;
        EXPECT_EQ(RandSeed, StateAfter(firstPick[digit].draws)) << "digit " << digit;
    }
    // A second pick continues from the state the first one left: from 11 draws, digit 0 spends 7 more,
    // then a = 9 meets the generator's next values.
    RandSeed = 0;
    PickPicture(0);
    const std::uint32_t afterFirst = RandSeed;
    const int second = PickPicture(0);
    RandSeed = afterFirst;
    for (int i = 0; i < 7; ++i)
        Draw(8);
    // This repeats the expected pick: a is lowered before each draw, so the first try is Draw(8) +
    // 9. A try is kept only when it falls in 2 to 9; a draw of 0 gives picture 9.
    int a = 10, expected = 0;
    do {
        --a;
        expected = Draw(8) + a;
    } while (expected < 2 || expected > 9);
    EXPECT_EQ(second, expected);
    // A non-zero state shows the second pick did not restart from the seed.
    EXPECT_NE(afterFirst, 0u);
}

TEST(TimeDigit, IsTheSeventhCharacterOfTheLongTime) {
    // The digit is the seventh character of the formatted long time. In "14:07:33" it is 3, in
    // "9:07:51" it is 1 and in "AM 09:07:42" it is 0. When the seventh character is ':', as in
    // "a.m. 2:07:33" or "14::07::33", an EConvertError is thrown.
    const struct {
        platform::LongTimeFormat format;
        int hour, minute, second;
        int digit; // -1: not a digit
        const char* error;
    } cases[] = {
        {{true, ":", false, false, "", ""}, 14, 7, 33, 3, nullptr},     // 14:07:33
        {{true, ":", false, false, "", ""}, 9, 7, 51, 5, nullptr},      // 09:07:51
        {{false, ":", false, false, "", ""}, 9, 7, 51, 1, nullptr},     // 9:07:51
        {{false, ":", false, false, "", ""}, 19, 7, 51, 5, nullptr},    // 19:07:51
        {{false, ":", true, false, "AM", "PM"}, 21, 7, 42, 2, nullptr}, // 9:07:42 PM
        {{true, ":", true, false, "AM", "PM"}, 21, 7, 42, 4, nullptr},  // 09:07:42 PM
        {{true, ":", true, true, "AM", "PM"}, 9, 7, 42, 0, nullptr},    // AM 09:07:42
        {{false, ":", true, true, "a.m.", "p.m."},
         2,
         7,
         33,
         -1,
         "':' is not a valid integer value"},                       // a.m. 2:07:33
        {{true, ".", false, false, "", ""}, 14, 7, 33, 3, nullptr}, // 14.07.33
        {{true, "::", false, false, "", ""}, 14, 7, 33, -1, "':' is not a valid integer value"}, // 14::07::33
    };
    for (const auto& c : cases) {
        // Only the time of day varies; the date is the same for every case.
        const platform::LocalDateTime time{2024, 3, 5, c.hour, c.minute, c.second, 0};
        if (c.digit >= 0) {
            EXPECT_EQ(TimeDigit(c.format, time), c.digit) << platform::FormatLongTime(c.format, time);
        } else {
            // When an error is expected, reaching the line after the call is itself a failure.
            try {
                TimeDigit(c.format, time);
                ADD_FAILURE() << "no error for " << platform::FormatLongTime(c.format, time);
            } catch (const EConvertError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        }
    }
}

// ---- The tick box through the real window -----------------------------------------------------------

using TickBox = ProgramTest;

// The sum of the numbers of the pictures shown: the one picture's number, or 0 when none is.
int ShownPicture() {
    int shown = 0;
    for (int picture = 2; picture <= 9; ++picture)
        shown += FormOr->PictureBox(picture)->isVisible() ? picture : 0;
    return shown;
}

TEST_F(TickBox, ReexaminesTheFormAndShowsAPictureOnlyWhenItIsComplete) {
    // typed is what the form holds before the tick, where a nullptr field is left untyped. red is
    // the labels expected red, in order. message is LabMail's text. heard is a key into the
    // announcements below. The two flags say whether the tick empties the name fields or both
    // address fields.
    struct Case {
        const char* what;
        TypedForm typed; // before the tick
        QStringList red;
        const char* message;
        const char* heard; // what a screen reader hears, below; nullptr: the picture's code
        bool nameEmptied;
        bool mailsEmptied;
    };
    const char* const upper = "Mario@b.it";
    const char* const complete = "mario.rossi@example.it";
    const std::vector<Case> cases = {
        {"surname missing", {.surname = nullptr}, {"LabEdN1"}, "", "name", true, false},
        {"name missing", {.name = nullptr}, {"LabEdN1"}, "", "name", true, false},
        {"repetition missing", {.mail2 = nullptr}, {"LabMail3"}, "", "repetition", false, true},
        {"address missing, repetition typed",
         {.mail = nullptr},
         {"LabMail2", "LabMail3"},
         "Data to small!",
         "both",
         false,
         true},
        {"two different addresses", {.mail2 = "a@c.it"}, {"LabMail3"}, "", "repetition", false, true},
        {"empty address",
         {.mail = nullptr, .mail2 = nullptr},
         {"LabMail2", "LabMail3"},
         "Data to small!",
         "both",
         false,
         false},
        {"an upper-case letter in matching addresses",
         {.mail = upper, .mail2 = upper},
         {"LabMail2", "LabMail3"},
         "Use lowercase!",
         nullptr,
         false,
         false},
        {"no product", {.product = false}, {"Label1"}, "", "product", false, false},
        {"complete", {.mail = complete, .mail2 = complete}, {}, "", nullptr, false, false},
    };
    // What a screen reader hears at the tick: the fields that need attention, or the code shown.
    const std::map<std::string, QString> heard = {
        {"name", "Da controllare: nome e cognome. Please check: name and surname."},
        {"repetition",
         "Da controllare: ripetizione dell'indirizzo e-mail. Please check: repeated e-mail address."},
        {"both", "Da controllare: indirizzo e-mail, ripetizione dell'indirizzo e-mail. Please check: "
                 "e-mail address, repeated e-mail address."},
        {"product", "Da controllare: scelta del prodotto. Please check: choice of product."},
    };
    for (const Case& c : cases) {
        // Each case runs in a fresh program, so the generator starts from seed 0 every time.
        TearDown();
        SetUp();
        TypeForm(c.typed);
        QStringList announced;
        RecordAnnouncements(announced);
        Click(FormOr->CheckBoxPriv);
        // A picture is expected exactly when no attention message is. The announcement then spells
        // the code of the picture just picked.
        const bool picture = c.heard == nullptr;
        const QString expected = picture ? "Codice da copiare - Code to copy: " +
                                               SpelledCode(QLatin1String(PictureCode(ChallengeIndex)))
                                         : heard.at(c.heard);
        EXPECT_EQ(announced, QStringList{expected}) << c.what;
        EXPECT_EQ(RedLabels(), c.red) << c.what;
        EXPECT_EQ(FormOr->LabMail->text(), QLatin1String(c.message)) << c.what;
        const int shown = ShownPicture();
        EXPECT_EQ(shown != 0, picture) << c.what;
        if (picture) {
            EXPECT_EQ(shown, ChallengeIndex) << c.what;
            // In a fresh program the time digit 3 gives picture 9 after 11 draws, as in the
            // generator table above.
            EXPECT_EQ(ChallengeIndex, 9) << c.what; // time digit 3 in a fresh program
            EXPECT_TRUE(FormOr->EdRis->hasFocus()) << c.what;
        } else {
            // An incomplete form stops before the pick, so the index keeps its initial 0.
            EXPECT_EQ(ChallengeIndex, 0) << c.what;
        }
        EXPECT_EQ(FormOr->EdN1->text().isEmpty(), c.nameEmptied) << c.what;
        // Both address fields are empty either when the tick empties them or when they were never
        // typed. The "Data to small!" cases cover the latter, including "empty address", whose
        // flag is false.
        EXPECT_EQ(FormOr->EdMail->text().isEmpty() && FormOr->EdMail2->text().isEmpty(),
                  c.mailsEmptied || QLatin1String(c.message) == QLatin1String("Data to small!"))
            << c.what;
        // The box stays ticked and the challenge unpassed in every case, since no code has been
        // typed yet.
        EXPECT_TRUE(FormOr->CheckBoxPriv->isChecked()) << c.what;
        EXPECT_FALSE(ChallengePassed) << c.what;
    }
}

TEST_F(TickBox, LetsAWaitingMessageRunOnlyOnceThePictureIsShown) {
    // The tick lets waiting messages run at its very end, after the picture is shown and the focus is
    // in the code box; a tick that finds the form incomplete lets none run.
    const auto look = [] {
        // Records what a waiting message sees when it runs: the picture shown and where the focus
        // is.
        return QStringLiteral("picture %1, focus %2")
            .arg(ShownPicture())
            .arg(FormOr->EdRis->hasFocus() ? "in the code box" : "elsewhere");
    };
    FillForm();
    FormOr->EdCgn1->clear();
    {
        WaitingMessage waiting(look);
        // The surname was cleared above, so this tick finds the form incomplete.
        Click(FormOr->CheckBoxPriv); // the surname is missing
        waiting.stop();
        EXPECT_EQ(waiting.runs, 0);
    }
    // This click unticks the box, leaving it ready for the complete tick below.
    Click(FormOr->CheckBoxPriv);
    Type(FormOr->EdN1, "Mario"); // the tick emptied both name fields
    Type(FormOr->EdCgn1, "Rossi");
    WaitingMessage waiting(look);
    // The form is complete now, so the message runs once, after the picture is shown and the code
    // box has the focus.
    Click(FormOr->CheckBoxPriv);
    waiting.stop();
    EXPECT_EQ(waiting.seen,
              QStringList{QStringLiteral("picture %1, focus in the code box").arg(ChallengeIndex)});
}

// After the addresses are corrected to lower case, the next tick already clears MailHasUpper and
// picks a picture (an index of at least 2). LabMail2 is still red from the earlier verdict, and
// only a further untick and tick clears both labels.
TEST_F(TickBox, JudgesTheCaseOfACorrectedAddressOneTickLate) {
    FillForm("Mario@b.it");
    Click(FormOr->CheckBoxPriv);
    ASSERT_TRUE(MailHasUpper);
    for (QLineEdit* edit : {FormOr->EdMail, FormOr->EdMail2}) {
        edit->clear();
        Type(edit, "mario@b.it");
    }
    Click(FormOr->CheckBoxPriv); // untick
    Click(FormOr->CheckBoxPriv); // tick: the earlier verdict still paints LabMail2
    EXPECT_TRUE(IsRed(FormOr->LabMail2));
    EXPECT_FALSE(MailHasUpper);
    EXPECT_GE(ChallengeIndex, 2);
    Click(FormOr->CheckBoxPriv);
    Click(FormOr->CheckBoxPriv);
    EXPECT_FALSE(IsRed(FormOr->LabMail2));
    EXPECT_FALSE(IsRed(FormOr->LabMail3));
}

TEST_F(TickBox, EachTickTakesTheNextPickOfTheGenerator) {
    FillForm();
    // The first tick spends the same 11 draws as the first pick for digit 3. A later tick moves
    // the state on from there.
    Click(FormOr->CheckBoxPriv);
    EXPECT_EQ(ChallengeIndex, 9);
    EXPECT_EQ(RandSeed, StateAfter(11));
    Click(FormOr->CheckBoxPriv);
    Click(FormOr->CheckBoxPriv);
    EXPECT_NE(RandSeed, StateAfter(11));
}

// ---- The code box -----------------------------------------------------------------------------------

using CodeBox = ProgramTest;

TEST_F(CodeBox, PassesOnlyForExactlyTheShownCode) {
    FillForm();
    Click(FormOr->CheckBoxPriv);
    const QString code = QLatin1String(PictureCode(ChallengeIndex));
    // The other code comes from picture 3 when picture 2 is shown and from picture 2 otherwise, so
    // it always differs from the shown one.
    const QString other = QLatin1String(PictureCode(ChallengeIndex == 2 ? 3 : 2));
    const struct {
        QString typed;
        bool passed;
    } cases[] = {
        {code.toUpper(), false}, {code.toLower(), false}, {code.left(5), false},
        {code + "x", false},     {other, false},          {code, true},
    };
    for (const auto& c : cases) {
        // When the code has no upper-case letters, its lower-case form is the exact code, and the
        // row expecting failure would be wrong.
        if (c.typed == code.toLower() && c.typed == code)
            continue; // a code without letters of the other case
        FormOr->EdRis->clear();
        Type(FormOr->EdRis, c.typed);
        EXPECT_EQ(ChallengePassed, c.passed) << c.typed.toStdString();
    }
    // The verdict follows each edit: one extra character fails, and deleting it passes again.
    Type(FormOr->EdRis, "z");
    EXPECT_FALSE(ChallengePassed);
    QTest::keyClick(FormOr->EdRis, Qt::Key_Backspace);
    EXPECT_TRUE(ChallengePassed);
}

// A tick that stops for a missing surname hides the picture but keeps ChallengeIndex, so the
// earlier picture's code still passes.
TEST_F(CodeBox, AcceptsThePreviousPicturesCodeAfterATickThatFoundTheFormIncomplete) {
    FillForm();
    Click(FormOr->CheckBoxPriv);
    const int shown = ChallengeIndex;
    FormOr->EdCgn1->clear();
    Click(FormOr->CheckBoxPriv);
    Click(FormOr->CheckBoxPriv); // stops before the pick: the surname is missing
    EXPECT_EQ(ChallengeIndex, shown);
    EXPECT_FALSE(FormOr->PictureBox(shown)->isVisible());
    Type(FormOr->EdRis, QLatin1String(PictureCode(shown)));
    EXPECT_TRUE(ChallengePassed);
}

// ---- The verifier and the case check ----------------------------------------------------------------

using MailChecks = ProgramTest;

TEST_F(MailChecks, TheVerifierJudgesTheOrderFormsAddress) {
    const struct {
        const char* address;
        const char* before;
        bool valid;
        const char* message;
    } cases[] = {
        {"mario@b.it", "Use lowercase!", true, "Use lowercase!"},
        {"mario rossi@b.it", "", false, "Invalid character!"},
        {"mario@bit", "", false, "Missing domain portion (.com,.net,etc)"},
        {"", "", false, "Data to small!"},
        {"mario", "", false, "Missing @ symbol!"},
    };
    // MailValid is preset to the opposite of the expected verdict, so the check shows the verifier
    // wrote it. Running twice shows a repeated press gives the same result.
    for (const auto& c : cases) {
        FormOr->EdMail->setText(QLatin1String(c.address));
        // A valid address leaves LabMail's earlier text, "Use lowercase!" in the first row. An
        // invalid one replaces it with the validator's error text.
        FormOr->SetLabMailText(QLatin1String(c.before));
        ForVerMail->xEMail->setText("somebody@else.it"); // never read
        MailValid = !c.valid;
        for (int twice = 0; twice < 2; ++twice) {
            ForVerMail->BitBVerMailClick(ForVerMail->BitBVerMail);
            EXPECT_EQ(MailValid, c.valid) << c.address;
            EXPECT_EQ(FormOr->LabMail->text(), QLatin1String(c.message)) << c.address;
        }
    }
}

TEST_F(MailChecks, TheCaseCheckAcceptsFortyCharacters) {
    const struct {
        const char* address; // UTF-8
        bool valid;
        bool upper;
    } cases[] = {
        {"a.b-c_d9@x.it", true, false}, {"Mario@x.it", true, true},    {"a+b@x.it", true, true},
        {"a b@x.it", true, true},       {"\xc3\xa8@x.it", true, true}, {"mario", false, false},
        {"a@b@c.it", true, false},      {"a%b@x.it", true, true},      {"a'b@x.it", true, true},
    };
    for (const auto& c : cases) {
        FormOr->EdMail->setText(QString::fromUtf8(c.address));
        // Both labels are restored first, so red afterwards reflects only this call's verdict.
        Restore(FormOr->LabMail2);
        Restore(FormOr->LabMail3);
        CheckMailCase();
        EXPECT_EQ(MailValid, c.valid) << c.address;
        EXPECT_EQ(MailHasUpper, c.upper) << c.address;
        EXPECT_EQ(IsRed(FormOr->LabMail2) && IsRed(FormOr->LabMail3), c.upper) << c.address;
        EXPECT_EQ(FormOr->LabMail->text() == QLatin1String("Use lowercase!"), c.upper) << c.address;
    }
    // An empty address leaves both verdicts as they were.
    FormOr->EdMail->clear();
    CheckMailCase();
    EXPECT_TRUE(MailValid);
    EXPECT_TRUE(MailHasUpper);
}

} // namespace
