/*
 * Helpers that drive the order program the way a customer would, for tests. SetUp points the
 * clock, regional formats and machine facts at the fixture's fixed objects. It also moves into a
 * private temporary folder, builds the forms and waits until the order window is active; TearDown
 * undoes all of this. The typing and clicking helpers send real input events, and FillWordOrder
 * builds on FillForm and PassChallenge. WaitingMessage posts itself again after each run, so it
 * records what every turn of the event loop sees.
 */
#include "ProgramFixture.h"

#include "app/Announcer.h"
#include "app/FormSet.h"
#include "order/ChallengeCodes.h"
#include "order/URedAzo.h"

#include <QDir>
#include <QMouseEvent>
#include <QTest>

void ProgramTest::SetUp() {
    ASSERT_TRUE(workDir_.isValid());
    previousDir_ = QDir::currentPath();
    // Changed before the forms exist, so relative paths the program uses resolve inside the
    // temporary folder that WorkFile names.
    QDir::setCurrent(workDir_.path());
    platform::SetClock(&clock);
    platform::SetRegionalSettings(&regional);
    platform::SetMachineFacts(&machine);
    ResetProgramState();
    CreateForms();
    FormOr->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormOr));
    QCoreApplication::processEvents();
}

void ProgramTest::TearDown() {
    // Forms go before the seams are cleared, so anything they do while being destroyed still
    // reaches the fixture's objects.
    DestroyForms();
    platform::SetClock(nullptr);
    platform::SetRegionalSettings(nullptr);
    platform::SetMachineFacts(nullptr);
    QDir::setCurrent(previousDir_);
}

void ProgramTest::Type(QLineEdit* edit, const QString& text) {
    QTest::keyClicks(edit, text);
}

void ProgramTest::Click(QAbstractButton* button) {
    // Click on the indicator side, where every button reacts whatever its caption's width.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

void ProgramTest::PostClick(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    // Posted, not sent: nothing happens until the event loop runs. The press carries LeftButton as
    // the held buttons and the release carries none.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            widget, new QMouseEvent(type, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::NoModifier));
}

void ProgramTest::SetTimeDigit(int digit) {
    // Example: digit 4 gives second 43, so the time reads 14:07:43 and its tens of seconds is 4.
    clock.time.second = digit * 10 + 3;
}

void ProgramTest::TypeForm(const TypedForm& typed) {
    for (const auto& [edit, text] :
         {std::pair{FormOr->EdN1, typed.name}, std::pair{FormOr->EdCgn1, typed.surname},
          std::pair{FormOr->EdMail, typed.mail}, std::pair{FormOr->EdMail2, typed.mail2}}) {
        // A null text leaves that field untouched, that is, empty.
        if (text)
            Type(edit, QString::fromUtf8(text));
    }
    if (typed.product)
        Click(FormOr->RadioBTorvIta);
}

void ProgramTest::FillForm(const QString& mail) {
    Type(FormOr->EdN1, QStringLiteral("Mario"));
    Type(FormOr->EdCgn1, QStringLiteral("Rossi"));
    Type(FormOr->EdMail, mail);
    Type(FormOr->EdMail2, mail);
    Click(FormOr->RadioBTorvIta);
}

void ProgramTest::PassChallenge() {
    Click(FormOr->CheckBoxPriv);
    // Ticking the box must already have shown a picture, or there is no code to type.
    ASSERT_GE(ChallengeIndex, FirstPicture);
    Type(FormOr->EdRis, QLatin1String(PictureCode(ChallengeIndex)));
    ASSERT_TRUE(ChallengePassed);
}

void ProgramTest::FillWordOrder() {
    FillForm();
    Click(FormOr->RadioBKestola);
    Click(FormOr->RadioBsi);
    PassChallenge();
}

QString ProgramTest::WorkFile(const QString& name) const {
    return workDir_.filePath(name);
}

WaitingMessage::WaitingMessage(std::function<QString()> look) : look_(std::move(look)) {
    post();
}

void WaitingMessage::post() {
    QMetaObject::invokeMethod(
        qApp,
        [this, active = active_] {
            // The flag is a shared copy, so a run still queued after the object is gone finds it
            // false and never touches `this`.
            if (!*active)
                return;
            ++runs;
            const QString now = look_();
            if (seen.isEmpty() || seen.last() != now)
                seen << now;
            // Queued again, so it runs once more at each later point where the event loop is let
            // run, until stop().
            post();
        },
        Qt::QueuedConnection);
}

void RecordAnnouncements(QStringList& heard) {
    QObject::connect(FormOr->findChild<Announcer*>(), &Announcer::announced,
                     [&heard](const QString& text) { heard << text; });
}

QStringList RedLabels() {
    QStringList red;
    for (const char* name : {"LabEdN1", "LabMail2", "LabMail3", "Label1", "Label6", "LabelWord", "Label13"}) {
        const auto* label = FormOr->findChild<QLabel*>(QLatin1String(name));
        // A label that cannot be found is skipped and never counted as red.
        if (label && IsRed(label))
            red << QLatin1String(name);
    }
    return red;
}
