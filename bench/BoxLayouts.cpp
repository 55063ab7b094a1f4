// How often Qt lays out the text of the program's boxes while showing them: the thank-you box and the two
// close boxes, each shown through the program's own box code and answered once it has painted. Runs
// itself under valgrind --tool=callgrind, collecting only while a box is up, and counts the text layouts
// (QTextLayout::beginLayout) and the label size questions. Prints figures; asserts nothing.
//
// box_layouts [--grab folder]   --grab shows the boxes without valgrind and saves what each one shows
#include "app/FormSet.h"
#include "app/MessageBoxes.h"
#include "order/OrderTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>

namespace {

QString grabFolder; // where --grab saves the boxes
int grabbed = 0;

// Presses the box's default button once the box has painted.
void AnswerWhenPainted() {
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                QTimer::singleShot(50, box, [box] {
                    if (!grabFolder.isEmpty())
                        box->grab().save(QStringLiteral("%1/box%2.png").arg(grabFolder).arg(++grabbed));
                    QAbstractButton* button = box->defaultButton();
                    if (!button)
                        button = box->buttons().value(0);
                    if (button)
                        button->click();
                });
                return;
            }
        }
        AnswerWhenPainted();
    });
}

void ShowBox(const BoxRequest& request) {
    AnswerWhenPainted();
    CALLGRIND_TOGGLE_COLLECT;
    messageBoxes().show(request);
    CALLGRIND_TOGGLE_COLLECT;
}

int ShowBoxes() {
    ShowBox({QStringLiteral("PrRedAzo"), ThankYouText(), BoxIcon::None, BoxButtons::Ok});
    ShowBox({SentCaption(), SentText(), BoxIcon::Question, BoxButtons::YesNo});
    ShowBox({NotSentCaption(), NotSentText(), BoxIcon::Question, BoxButtons::YesNo});
    return 0;
}

// The calls of `function` in a callgrind_annotate --tree=caller listing: the sum of its callers' counts.
long CallsOf(const QString& listing, const QString& function) {
    long calls = 0;
    const QRegularExpression count(QStringLiteral("\\(([\\d,]+)x\\)"));
    for (const QString& block : listing.split(QStringLiteral("\n\n"))) {
        const QStringList lines = block.split(QLatin1Char('\n'));
        const bool about = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.contains(QLatin1String("*  ")) && line.contains(function);
        });
        if (!about)
            continue;
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = count.match(line);
            if (line.contains(QLatin1String("  < ")) && match.hasMatch())
                calls += match.captured(1).remove(QLatin1Char(',')).toLong();
        }
    }
    return calls;
}

int CountLayouts() {
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("boxes.out"));
    QProcess valgrind;
    valgrind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    valgrind.start(QStringLiteral("valgrind"),
                   {"-q", "--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + profile,
                    QCoreApplication::applicationFilePath(), "--boxes"});
    if (!valgrind.waitForFinished(600000) || valgrind.exitCode() != 0) {
        std::fprintf(stderr, "valgrind did not finish showing the boxes\n");
        return 1;
    }
    QProcess annotate;
    annotate.start(QStringLiteral("callgrind_annotate"), {"--tree=caller", "--threshold=100", profile});
    if (!annotate.waitForFinished(120000)) {
        std::fprintf(stderr, "callgrind_annotate did not finish\n");
        return 1;
    }
    const QString listing = QString::fromUtf8(annotate.readAllStandardOutput());
    std::printf("the thank-you box and the two close boxes, shown and answered (one callgrind run):\n");
    std::printf("  text layouts (QTextLayout::beginLayout)     %ld\n",
                CallsOf(listing, QStringLiteral("QTextLayout::beginLayout()")));
    std::printf("  label height-for-width questions            %ld\n",
                CallsOf(listing, QStringLiteral("QLabel::heightForWidth(int)")));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    if (app.arguments().value(1) == QLatin1String("--boxes"))
        return ShowBoxes();
    if (app.arguments().value(1) == QLatin1String("--grab")) {
        grabFolder = app.arguments().value(2);
        return ShowBoxes();
    }
    return CountLayouts();
}
