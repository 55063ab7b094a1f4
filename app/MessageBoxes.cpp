#include "app/MessageBoxes.h"

#include "app/ApplicationTitle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

#include <memory>

namespace {

// A box that only its buttons can answer. A Windows Yes/No box has no Cancel: Esc does nothing and its
// close button is disabled. Qt would take Esc and the close button for "No", which on the box for an
// unsent order ends the program and loses the form.
class ButtonsOnlyBox final : public QMessageBox {
public:
    ButtonsOnlyBox() {
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                       ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // A click on Yes or No closes the box without a close event; any other close request is refused.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class DialogBoxes final : public MessageBoxes {
public:
    BoxAnswer show(const BoxRequest& request) override {
        std::unique_ptr<QMessageBox> owned = request.buttons == BoxButtons::YesNo
                                                 ? std::make_unique<ButtonsOnlyBox>()
                                                 : std::make_unique<QMessageBox>();
        QMessageBox& box = *owned;
        box.setWindowTitle(request.caption);
        box.setTextFormat(Qt::PlainText);
        // Text that the mouse can select is held in a text document, which Qt lays out anew, line by line,
        // every time the box measures itself while it settles its size: some sixty times for the thank-you
        // box. A plain caption is measured in one pass and looks the same; a Windows box offers no
        // selection either.
        box.setTextInteractionFlags(Qt::NoTextInteraction);
        // The texts carry CR LF between lines; the label wants plain line feeds.
        QString shown = request.text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        box.setText(shown);
        switch (request.icon) {
        case BoxIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case BoxIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case BoxIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case BoxIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        if (request.buttons == BoxButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        const int answer = box.exec();
        if (request.buttons == BoxButtons::YesNo)
            return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
        return BoxAnswer::Ok;
    }
};

MessageBoxes* installed = nullptr;

} // namespace

MessageBoxes& messageBoxes() {
    static DialogBoxes dialogs;
    return installed ? *installed : dialogs;
}

void setMessageBoxes(MessageBoxes* boxes) {
    installed = boxes;
}

void ShowInformationBox(const QString& text) {
    messageBoxes().show({QStringLiteral("Information"), text, BoxIcon::Information, BoxButtons::Ok});
}

void ShowPlainBox(const QString& text) {
    messageBoxes().show({ApplicationTitle(), text, BoxIcon::None, BoxButtons::Ok});
}

void ShowErrorBox(const QString& text) {
    messageBoxes().show({ApplicationTitle(), text, BoxIcon::Error, BoxButtons::Ok});
}

BoxAnswer AskYesNo(const QString& caption, const QString& text) {
    return messageBoxes().show({caption, text, BoxIcon::Question, BoxButtons::YesNo});
}
