#include "order/URedAzo.h"

#include "VendorConfig.h"
#include "app/Announcer.h"
#include "app/ErrorGuard.h"
#include "app/FormSet.h"
#include "app/ProcessControl.h"
#include "order/Catalogue.h"
#include "order/Challenge.h"
#include "order/ChallengeCodes.h"
#include "order/CodeSpeech.h"
#include "order/EntryFilter.h"
#include "order/MachineIdentification.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <utility>
#include <vector>

TFormOr* FormOr = nullptr;

bool MailValid = false;
bool MailHasUpper = false;
bool WordAnswerMissing = false;
bool ChallengePassed = false;
std::int32_t ChallengeIndex = 0;
bool OrderTransferred = false;

namespace {

using Handler = void (TFormOr::*)(QObject*);

constexpr std::array<Handler, Products.size()> ProductHandlers = {
    &TFormOr::RadioBKestolaClick, &TFormOr::RadioBPlumattoClick, &TFormOr::RadioBVentaroClick,
    &TFormOr::RadioBLomberkClick, &TFormOr::RadioBTorvItaClick,  &TFormOr::RadioBTorvIngClick,
    &TFormOr::RadioBTorvFraClick, &TFormOr::RadioBTorvEspClick,  &TFormOr::RadioBDruvellaClick,
    &TFormOr::RadioBTiborneClick,
};

const QColor HighlightRed(255, 0, 0);

} // namespace

TFormOr::TFormOr(QWidget* parent) : QWidget(parent) {
    // The fonts come narrowed from InstallFontSubstitutes, so each face is looked up once, as shown.
    setupUi(this);
    UseInstalledFaces(this);
    move(246, 57);
    // Labels size themselves to their caption, so a caption is never cut short.
    for (QLabel* label : findChildren<QLabel*>())
        FitLabelToCaption(label);
    ShowVendorLine(QString::fromUtf8(vendor::WebHost), QString::fromUtf8(vendor::ContactMail));

    announcer_ = new Announcer(this);
    UseSharpPictures(devicePixelRatioF());

    // What a field shows is what the order record carries: the name fields put the nearest letter of
    // the record's code page in place of one it lacks, the address and code fields keep what was typed
    // so that their checks judge it.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        const bool name = edit == EdN1 || edit == EdCgn1;
        auto* filter = new EntryFilter(name ? EntryKind::Name : EntryKind::Kept, edit);
        filter->refused = [this](const QString& characters) {
            QApplication::beep();
            Announce(
                QStringLiteral("Carattere non accettato: %1. Character not accepted: %1.").arg(characters));
        };
        edit->setValidator(filter);
    }

    // Every entry from the event loop runs its handler through the guard: an error shows the error box.
    const auto bindChange = [this](QLineEdit* edit, Handler handler) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit, handler] { Guarded([&] { (this->*handler)(edit); }); });
    };
    bindChange(EdN1, &TFormOr::EdN1Change);
    bindChange(EdCgn1, &TFormOr::EdCgn1Change);
    bindChange(EdMail, &TFormOr::EdMailChange);
    bindChange(EdMail2, &TFormOr::EdMail2Change);
    bindChange(EdProdQRB, &TFormOr::EdProdQRBChange);
    bindChange(EdRis, &TFormOr::EdRisChange);

    const auto bindToggle = [this](QAbstractButton* button, Handler handler, bool onlyWhenTicked) {
        connect(button, &QAbstractButton::toggled, this,
                [this, button, handler, onlyWhenTicked](bool ticked) {
                    if (ticked || !onlyWhenTicked)
                        Guarded([&] { (this->*handler)(button); });
                });
    };
    // A product's handler runs only when its button becomes selected.
    for (int row = 0; row < int(Products.size()); ++row)
        bindToggle(ProductButton(row), ProductHandlers[std::size_t(row)], true);
    // The Tab key reaches the product list through its selected button, or through the first product
    // while none is chosen (focus only: the arrow keys move along the list and Space chooses). After the
    // first choice the arrow keys move the choice itself.
    for (int row = 0; row < int(Products.size()); ++row)
        connect(ProductButton(row), &QAbstractButton::toggled, this, [this] { UpdateProductFocus(); });
    UpdateProductFocus();
    NameControls();
    bindToggle(RadioBsi, &TFormOr::RadioBsiClick, false);
    bindToggle(RadioBno, &TFormOr::RadioBnoClick, false);
    bindToggle(CheckBoxPriv, &TFormOr::CheckBoxPrivClick, false);

    connect(Button1, &QPushButton::clicked, this, [this] {
        Guarded([this] { Button1Click(Button1); });
        // A close asked for while the order was on its way is honoured now that the sequence has ended.
        if (closeRequestedWhileSending_) {
            closeRequestedWhileSending_ = false;
            close();
        }
    });
    // BitBCatalogo stays unbound: it lies under EdN1 and pressing it does nothing.
}

int CaptionWidth(const QLabel* label) {
    const QString caption = label->text();
    const bool richText = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(caption));
    // The measure the size hint takes of a plain caption with no wrapping, indent, margin, minimum width
    // or shortcut: anything else is left to the size hint itself.
    if (caption.isEmpty() || richText || label->wordWrap() || label->buddy() || label->margin() != 0 ||
        label->indent() > 0 || (label->indent() < 0 && label->frameWidth() > 0) || label->minimumWidth() > 0)
        return label->sizeHint().width();
    const_cast<QLabel*>(label)->ensurePolished(); // as the size hint does: the style may set the font
    const QMargins margins = label->contentsMargins();
    const int marginsWidth = margins.left() + margins.right();
    const Qt::LayoutDirection direction = caption.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        int(QStyle::visualAlignment(direction, label->alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter)) |
        Qt::TextExpandTabs;
    return label->fontMetrics().boundingRect(0, 0, 2000 - marginsWidth, 2000, flags, caption).width() +
           marginsWidth;
}

void FitLabelToCaption(QLabel* label) {
    if (label->text().isEmpty())
        return;
    if (const int width = CaptionWidth(label); width > label->width())
        label->resize(width, label->height());
}

void TFormOr::ShowVendorLine(const QString& webHost, const QString& contactMail) {
    Label11->setText(QStringLiteral("QRB SOFTWARE -  ") + webHost + QStringLiteral("  -  ") + contactMail);
    FitLabelToCaption(Label11);
}

void TFormOr::Announce(const QString& text) {
    announcer_->announce(text);
}

// ---- Accessibility ----------------------------------------------------------------------------------

namespace {

// What a red label asks the customer to look at: the fields it marks and their names in a sentence.
struct AttentionLabel {
    const char* label;
    std::vector<const char*> fields; // "products": the ten product buttons
    const char* italian;
    const char* english;
};

const std::array<AttentionLabel, 7>& AttentionLabels() {
    static const std::array<AttentionLabel, 7> labels = {{
        {"LabEdN1", {"EdN1", "EdCgn1"}, "nome e cognome", "name and surname"},
        {"LabMail2", {"EdMail"}, "indirizzo e-mail", "e-mail address"},
        {"LabMail3", {"EdMail2"}, "ripetizione dell'indirizzo e-mail", "repeated e-mail address"},
        {"Label1", {"products"}, "scelta del prodotto", "choice of product"},
        {"Label6", {"products"}, "scelta del prodotto", "choice of product"},
        {"LabelWord", {"RadioBsi", "RadioBno"}, "risposta su MS Word", "answer about MS Word"},
        {"Label13", {"CheckBoxPriv", "EdRis"}, "codice", "code"},
    }};
    return labels;
}

const QString NeedsAttention = QStringLiteral("Da controllare - Needs attention");

QString Joined(const QString& first, const QString& second) {
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + QStringLiteral(". ") + second;
}

} // namespace

void TFormOr::NameControls() {
    // Italian first, English after. Products and Word answers keep their captions as names.
    const std::pair<QWidget*, const char*> names[] = {
        {EdN1, "Nome - Name"},
        {EdCgn1, "Cognome - Surname"},
        {EdMail, "Indirizzo e-mail - E-mail address"},
        {EdMail2, "Ripeti l'indirizzo e-mail - Rewrite the e-mail address"},
        {CheckBoxPriv,
         "Mostra il codice da copiare nella casella del codice - Show the code to copy into the "
         "code box"},
        {EdRis, "Casella del codice - Code box"},
        {Button1, "Invia ordine - Send order"},
        {BitBCatalogo, "Scarica catalogo, non disponibile - Download catalog, not available"},
        {Image10, "Logo KESTOLA"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(QString::fromUtf8(name));
    for (int picture = FirstPicture; picture <= LastPicture; ++picture)
        PictureBox(picture)->setAccessibleName(QStringLiteral("Immagine del codice - Code picture"));
}

QRadioButton* TFormOr::ReachableProduct() const {
    for (int row = 0; row < int(Products.size()); ++row)
        if (ProductButton(row)->isChecked())
            return ProductButton(row);
    return ProductButton(0);
}

void TFormOr::UpdateProductFocus() {
    QRadioButton* reachable = ReachableProduct();
    for (int row = 0; row < int(Products.size()); ++row)
        ProductButton(row)->setFocusPolicy(ProductButton(row) == reachable ? Qt::StrongFocus
                                                                           : Qt::ClickFocus);
}

QString TFormOr::ShownCode() const {
    for (int picture = FirstPicture; picture <= LastPicture; ++picture)
        if (!PictureBox(picture)->isHidden())
            return QLatin1String(PictureCode(picture));
    return QString();
}

void TFormOr::UpdateAccessibleDescriptions() {
    QHash<QWidget*, bool> attention;
    for (const AttentionLabel& entry : AttentionLabels()) {
        const bool red = IsRed(findChild<QLabel*>(QLatin1String(entry.label)));
        for (const char* field : entry.fields) {
            if (QLatin1String(field) == QLatin1String("products")) {
                for (int row = 0; row < int(Products.size()); ++row)
                    attention[ProductButton(row)] |= red;
            } else {
                attention[findChild<QWidget*>(QLatin1String(field))] |= red;
            }
        }
    }
    // The code is spelled wherever the picture can be met: on the code box and on the picture itself.
    const QString spelled = SpelledCode(ShownCode());
    for (auto it = attention.cbegin(); it != attention.cend(); ++it) {
        QString description;
        if (it.value()) {
            const QString reason = AttentionReason(it.key());
            description = reason.isEmpty() ? NeedsAttention : NeedsAttention + QStringLiteral(": ") + reason;
        }
        if (it.key() == EdRis)
            description = Joined(description, spelled);
        if (it.key()->accessibleDescription() != description)
            it.key()->setAccessibleDescription(description);
    }
    for (int picture = FirstPicture; picture <= LastPicture; ++picture) {
        QLabel* box = PictureBox(picture);
        const QString description = box->isHidden() ? QString() : spelled;
        if (box->accessibleDescription() != description)
            box->setAccessibleDescription(description);
    }
}

QString TFormOr::AttentionReason(const QWidget* field) const {
    // The message under the address says what is wrong with it, in the words of the check that found it.
    const QString message = LabMail->text().trimmed();
    if (field == EdMail)
        return message;
    if (field == EdMail2)
        return message.isEmpty() ? QStringLiteral("ripetere lo stesso indirizzo - repeat the same address")
                                 : message;
    if (field == EdN1 || field == EdCgn1)
        return QStringLiteral("nome e cognome sono obbligatori - name and surname are required");
    if (field == RadioBsi || field == RadioBno)
        return QString::fromUtf8("rispondere se MS Word è installato - answer whether MS Word is installed");
    if (field == CheckBoxPriv)
        return QStringLiteral("spuntare per avere il codice - tick to get the code");
    if (field == EdRis)
        return ShownCode().isEmpty()
                   ? QStringLiteral("spuntare prima la casella per avere il codice - first tick the box to "
                                    "get the code")
                   : QStringLiteral("copiare il codice - copy the code");
    if (qobject_cast<const QRadioButton*>(field))
        return QStringLiteral("scegliere un prodotto - choose a product");
    return QString();
}

QWidget* TFormOr::AttentionField(const QLabel* label) const {
    if (label == LabEdN1)
        return !EdN1->text().isEmpty() && EdCgn1->text().isEmpty() ? static_cast<QWidget*>(EdCgn1) : EdN1;
    if (label == LabMail2)
        return EdMail;
    if (label == LabMail3)
        return EdMail2;
    if (label == Label1 || label == Label6)
        return ReachableProduct();
    if (label == LabelWord)
        return RadioBsi;
    if (label == Label13)
        return ShownCode().isEmpty() ? static_cast<QWidget*>(CheckBoxPriv) : EdRis;
    return nullptr;
}

void TFormOr::FocusFirstAttention(const QList<QLabel*>& painted) {
    QWidget* first = nullptr;
    QPoint firstPlace;
    for (const QLabel* label : painted) {
        QWidget* field = IsRed(label) ? AttentionField(label) : nullptr;
        if (!field || !field->isVisibleTo(this) || !field->isEnabled())
            continue;
        const QPoint place = field->mapTo(this, QPoint(0, 0));
        if (!first || place.y() < firstPlace.y() ||
            (place.y() == firstPlace.y() && place.x() < firstPlace.x())) {
            first = field;
            firstPlace = place;
        }
    }
    if (!first)
        return;
    if (first->hasFocus()) {
        // Already there (the send button, disabled while the form is checked, passes the focus on to
        // the code box): screen readers read a field again on a focus event only.
        QAccessibleEvent focus(first, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    first->setFocus(Qt::OtherFocusReason);
}

void TFormOr::AnnounceAttention(const QList<QLabel*>& painted) {
    QStringList italian;
    QStringList english;
    for (const AttentionLabel& entry : AttentionLabels()) {
        QLabel* label = findChild<QLabel*>(QLatin1String(entry.label));
        if (!painted.contains(label) || !IsRed(label) || italian.contains(QLatin1String(entry.italian)))
            continue;
        italian << QString::fromUtf8(entry.italian);
        english << QString::fromUtf8(entry.english);
    }
    if (italian.isEmpty())
        return;
    Announce(QStringLiteral("Da controllare: %1. Please check: %2.")
                 .arg(italian.join(QStringLiteral(", ")), english.join(QStringLiteral(", "))));
}

void TFormOr::keyPressEvent(QKeyEvent* event) {
    // Return presses the focused push button, as Space does (a push button outside a dialog ignores
    // it). From an edit field it sends nothing: the window has no default button.
    // A held key presses once, as Space does: a repeat must not send again straight after a refusal.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            button && button->window() == this && button->isVisible() && button->isEnabled()) {
            event->accept();
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TFormOr::UseSharpPictures(qreal devicePixelRatio) {
    // A screen with more pixels per point (a scaled desktop, a magnifier) would enlarge the small code
    // pictures and blur them: there each is shown from its copy drawn at twice the size. The logo's own
    // picture is four times the size it is shown at already.
    const bool sharp = devicePixelRatio > 1.0;
    if (sharp == sharpPictures_)
        return;
    sharpPictures_ = sharp;
    for (int picture = FirstPicture; picture <= LastPicture; ++picture) {
        const QPixmap pixmap(sharp ? QStringLiteral(":/pictures/code%1@2x.jpg").arg(picture)
                                   : QStringLiteral(":/pictures/code%1.jpg").arg(picture));
        if (!pixmap.isNull())
            PictureBox(picture)->setPixmap(pixmap);
    }
}

QRadioButton* TFormOr::ProductButton(int row) const {
    return findChild<QRadioButton*>(QLatin1String(Products.at(std::size_t(row)).buttonName));
}

QLabel* TFormOr::PictureBox(int picture) const {
    return findChild<QLabel*>(QStringLiteral("Image%1").arg(picture), Qt::FindDirectChildrenOnly);
}

// ---- Highlighting -----------------------------------------------------------------------------------

namespace {

// Labels painted red while a PaintedLabels lives.
QList<QLabel*>* paintLog = nullptr;

// Tells the order form's fields whether their label now asks for attention.
void LabelColourChanged(QLabel* label) {
    if (FormOr && label->window() == FormOr)
        FormOr->UpdateAccessibleDescriptions();
}

} // namespace

PaintedLabels::PaintedLabels() : outer_(std::exchange(paintLog, &labels)) {}

PaintedLabels::~PaintedLabels() {
    paintLog = outer_;
}

void PaintRed(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, HighlightRed);
    label->setPalette(palette);
    if (paintLog)
        paintLog->append(label);
    LabelColourChanged(label);
}

void Restore(QLabel* label) {
    // Back to the window's own colour; the caption keeps its font colour.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, label->window()->palette().color(QPalette::Window));
    label->setPalette(palette);
    LabelColourChanged(label);
}

bool IsRed(const QLabel* label) {
    return label->autoFillBackground() && label->palette().color(QPalette::Window) == HighlightRed;
}

void TFormOr::SetLabMailText(const QString& text) {
    LabMail->setText(text);
    // The label sizes itself to its message, as the one line under the address field.
    LabMail->resize(LabMail->sizeHint().width(), LabMail->height());
    LabMail->setAccessibleName(text);
    // The address fields carry the message in their descriptions while their labels are red.
    UpdateAccessibleDescriptions();
    if (!text.trimmed().isEmpty()) {
        QAccessibleEvent alert(LabMail, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// ---- Window -----------------------------------------------------------------------------------------

void TFormOr::FormCreate(QObject*) {
    EdN1->setText(QString());
    EdN2->setText(QString());
    EdAdr->setText(QString());
    EdMail->setText(QString());
    EdMail2->setText(QString());
    CheckBoxPriv->setChecked(false);
    MailValid = false;
    Button1->setEnabled(true);
    for (int picture = 2; picture <= 9; ++picture)
        PictureBox(picture)->hide();
}

void TFormOr::FormActivate(QObject*) {
    // The outer size comes from the frame bevel; the window manager's frame is part of it.
    const QSize frame = frameGeometry().size() - size();
    resize(Bevel4->width() + 35 - frame.width(), Bevel4->height() + 55 - frame.height());
    ProcessMessages();
    SetLabMailText(QString());
    EdN1->setFocus();
}

void TFormOr::RunFormActivateOnce() {
    if (activated_)
        return;
    activated_ = true;
    Guarded([this] { FormActivate(this); });
}

bool TFormOr::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        const bool handled = QWidget::event(event);
        RunFormActivateOnce();
        return handled;
    }
    return QWidget::event(event);
}

void TFormOr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window may move to a screen with another density.
    if (QWindow* window = windowHandle(); window && !screenWatched_) {
        screenWatched_ = true;
        connect(window, &QWindow::screenChanged, this, [this] { UseSharpPictures(devicePixelRatioF()); });
    }
    if (!activated_) {
        // Without a window manager nothing may activate the window; take the focus ourselves.
        QTimer::singleShot(0, this, [this] {
            if (activated_ || !isVisible())
                return;
            activateWindow();
            RunFormActivateOnce();
        });
    }
}

void TFormOr::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    Guarded([&] { canClose = FormCloseQuery(this); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

// ---- Entry fields -----------------------------------------------------------------------------------

void TFormOr::EdN1Change(QObject*) {
    if (!EdN1->text().isEmpty() && !EdCgn1->text().isEmpty()) {
        Restore(Label6);
        Restore(LabEdN1);
    }
}

void TFormOr::EdCgn1Change(QObject* sender) {
    EdN1Change(sender);
}

void TFormOr::EdMailChange(QObject*) {
    Restore(Label6);
    Restore(LabMail2);
    SetLabMailText(QString());
}

void TFormOr::EdMail2Change(QObject*) {
    Restore(LabMail3);
}

void TFormOr::EdProdQRBChange(QObject*) {
    Restore(Label6);
}

// ---- Products and the Word question -----------------------------------------------------------------

void TFormOr::ChooseProduct(int row) {
    const Product& product = Products.at(std::size_t(row));
    EdProdQRB->setText(QString::fromLatin1(product.code));
    Restore(Label6);
    Restore(Label1);
    // Withdraws a code picture already shown.
    CheckBoxPriv->setChecked(false);
    LabelWord->setVisible(product.asksWord);
    RadioBsi->setVisible(product.asksWord);
    RadioBno->setVisible(product.asksWord);
    Bevel5->setVisible(product.asksWord);
}

void TFormOr::RadioBKestolaClick(QObject*) {
    ChooseProduct(0);
}
void TFormOr::RadioBPlumattoClick(QObject*) {
    ChooseProduct(1);
}
void TFormOr::RadioBVentaroClick(QObject*) {
    ChooseProduct(2);
}
void TFormOr::RadioBLomberkClick(QObject*) {
    ChooseProduct(3);
}
void TFormOr::RadioBTorvItaClick(QObject*) {
    ChooseProduct(4);
}
void TFormOr::RadioBTorvIngClick(QObject*) {
    ChooseProduct(5);
}
void TFormOr::RadioBTorvFraClick(QObject*) {
    ChooseProduct(6);
}
void TFormOr::RadioBTorvEspClick(QObject*) {
    ChooseProduct(7);
}
void TFormOr::RadioBDruvellaClick(QObject*) {
    ChooseProduct(8);
}
void TFormOr::RadioBTiborneClick(QObject*) {
    ChooseProduct(9);
}

void TFormOr::AnswerWordQuestion(QCheckBox* answer) {
    // The two answers are a yes/no choice that may also stay unanswered.
    QCheckBox* other = answer == RadioBsi ? RadioBno : RadioBsi;
    if (answer->isChecked())
        other->setChecked(false);
    ProcessMessages();
    Restore(LabelWord);
}

void TFormOr::RadioBsiClick(QObject*) {
    AnswerWordQuestion(RadioBsi);
}
void TFormOr::RadioBnoClick(QObject*) {
    AnswerWordQuestion(RadioBno);
}

// ---- E-mail case check ------------------------------------------------------------------------------

void CheckMailCase() {
    const QString text = FormOr->EdMail->text();
    if (text.isEmpty())
        return;
    MailValid = false;
    MailHasUpper = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool sign = u == u'@' || u == u'.' || u == u'-' || u == u'_';
        const bool digit = u >= u'0' && u <= u'9';
        const bool lowerLetter = u >= u'a' && u <= u'z';
        if (!sign && !digit && !lowerLetter) {
            FormOr->SetLabMailText(QStringLiteral("Use lowercase!"));
            MailHasUpper = true;
            PaintRed(FormOr->LabMail2);
            PaintRed(FormOr->LabMail3);
        }
        if (!MailValid && u == u'@')
            MailValid = true;
    }
}

// ---- Module state -----------------------------------------------------------------------------------

void ResetOrderModuleState() {
    MailValid = false;
    MailHasUpper = false;
    WordAnswerMissing = false;
    ChallengePassed = false;
    ChallengeIndex = 0;
    OrderTransferred = false;
    RandSeed = 0;
    ResetMachineIdentification();
}
