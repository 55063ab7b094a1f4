// The peer of the start-up benchmark: a plain Qt Widgets program with the order window's widgets, texts,
// places and pictures from the same form description, the same icon and the same final window size, and
// nothing else: no font substitutes, no narrowing, no labels sized to their captions, no handlers. It
// ends after the first paint of its window.
//
// startup_bare [--same-faces]   --same-faces first installs the program's font substitutes (as
//                               InstallFontSubstitutes does on this system) and narrows every font as the
//                               program does, so that the window is drawn in the order window's faces: a
//                               second peer, that tells what the faces cost. The substitutes are written
//                               out here because the function's library would bring Qt Network along.
#include "QuitAfterFirstPaint.h"

#include "ui_FormOr.h"

#include <QApplication>
#include <QIcon>

namespace {

class BareOrderWindow final : public QWidget, public Ui::TFormOr {
public:
    BareOrderWindow() {
        setupUi(this);
        // As the order window starts: no code picture yet, the size given by the frame bevel.
        for (QLabel* picture : {Image2, Image3, Image4, Image5, Image6, Image7, Image8, Image9})
            picture->hide();
        move(246, 57);
        resize(Bevel4->width() + 35, Bevel4->height() + 55);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--same-faces"))) {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Small Fonts"), {QStringLiteral("Liberation Sans Narrow"),
                                                                   QStringLiteral("Liberation Sans"),
                                                                   QStringLiteral("DejaVu Sans Condensed")});
        QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
        QFont narrower = QApplication::font();
        narrower.setStretch(95);
        QApplication::setFont(narrower);
    }
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.ico")));
    BareOrderWindow window;
    window.show();
    new QuitAfterFirstPaint(&window);
    return app.exec();
}
