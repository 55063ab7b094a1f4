#pragma once

#include "ui_FormOr.h"

#include <QWidget>

#include <cstdint>

class Announcer;
class QLabel;

// The order form: the program's main window and the only one the customer sees. Its controls are public
// members named as in the form description (EdN1, LabMail, Button1, ...), because the other two forms use
// them by name.
class TFormOr : public QWidget, public Ui::TFormOr {
    Q_OBJECT
public:
    explicit TFormOr(QWidget* parent = nullptr);

    // Window
    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    // Returns whether the window may close.
    bool FormCloseQuery(QObject* sender);

    // Entry fields
    void EdN1Change(QObject* sender);
    void EdCgn1Change(QObject* sender);
    void EdMailChange(QObject* sender);
    void EdMail2Change(QObject* sender);
    void EdProdQRBChange(QObject* sender);

    // Products and the Word question
    void RadioBKestolaClick(QObject* sender);
    void RadioBPlumattoClick(QObject* sender);
    void RadioBVentaroClick(QObject* sender);
    void RadioBLomberkClick(QObject* sender);
    void RadioBTorvItaClick(QObject* sender);
    void RadioBTorvIngClick(QObject* sender);
    void RadioBTorvFraClick(QObject* sender);
    void RadioBTorvEspClick(QObject* sender);
    void RadioBDruvellaClick(QObject* sender);
    void RadioBTiborneClick(QObject* sender);
    void RadioBsiClick(QObject* sender);
    void RadioBnoClick(QObject* sender);

    // The code row
    void CheckBoxPrivClick(QObject* sender);
    void EdRisChange(QObject* sender);

    // Sending
    void Button1Click(QObject* sender);

    // The message label under the address: its text, also announced to screen readers.
    void SetLabMailText(const QString& text);
    // Says a sentence to screen readers; nothing changes on screen.
    void Announce(const QString& text);
    // Keeps every field's accessible description up to date: whether its label asks for attention and,
    // on the code box, the spelled code of the picture shown.
    void UpdateAccessibleDescriptions();
    // Says in one sentence which of the labels painted red are still red, by the fields they stand for.
    void AnnounceAttention(const QList<QLabel*>& painted);
    // Puts the focus into the first field, in reading order (top to bottom, left to right), whose label
    // was painted red and is still red, so that a screen reader reads that field and what is wrong with
    // it. The move changes no text and no choice, so no change handler runs.
    void FocusFirstAttention(const QList<QLabel*>& painted);
    // The control that takes the focus for a red label: the first empty name field, the address or its
    // repetition, the product list where Tab enters it, the answer "yes" of the Word question, and in
    // the code row the code box while a picture is shown, else the tick box that shows one.
    QWidget* AttentionField(const QLabel* label) const;
    // The code pictures from their copies drawn at twice the size where a point has more than one pixel.
    void UseSharpPictures(qreal devicePixelRatio);
    // The vendor line under the notes, sized to its text.
    void ShowVendorLine(const QString& webHost, const QString& contactMail);

    // The radio button of each product, top to bottom, and the picture box of pictures 2 to 9.
    QRadioButton* ProductButton(int row) const;
    QLabel* PictureBox(int picture) const;

    // Holds the order file's name while a send runs (the save dialog is never shown).
    struct {
        QString FileName;
    } SaveDialog1;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void NameControls();

    void UpdateProductFocus();
    // The product that Tab reaches: the selected one, else the first.
    QRadioButton* ReachableProduct() const;
    QString ShownCode() const;
    // What a field whose label is red asks the customer to do, in Italian and English.
    QString AttentionReason(const QWidget* field) const;
    void ChooseProduct(int row);
    void AnswerWordQuestion(QCheckBox* answer);
    void RunFormActivateOnce();
    void SendOrder();
    void SendWhenFormComplete();
    void RefuseIncompleteForm();

    Announcer* announcer_ = nullptr;
    bool sharpPictures_ = false;
    bool screenWatched_ = false;
    bool activated_ = false;
    bool sending_ = false;
    bool closeRequestedWhileSending_ = false;
};

extern TFormOr* FormOr;

// Order state: program-wide, false or 0 at start, read and written by the order form and the verifier.
extern bool MailValid;
extern bool MailHasUpper;
extern bool WordAnswerMissing;
extern bool ChallengePassed;
extern std::int32_t ChallengeIndex;

// Whether this run's order has reached the server: set only when the transfer returned without error.
extern bool OrderTransferred;

// Widens a label whose caption is wider than its place, as labels that size themselves do.
void FitLabelToCaption(QLabel* label);
// The width the label's size hint gives its caption. A plain caption on one line is measured once; the
// size hint would lay it out three times over (for the minimum size too).
int CaptionWidth(const QLabel* label);

// Records the labels painted red while it lives (for saying which fields need attention).
class PaintedLabels {
public:
    PaintedLabels();
    ~PaintedLabels();
    PaintedLabels(const PaintedLabels&) = delete;
    PaintedLabels& operator=(const PaintedLabels&) = delete;
    QList<QLabel*> labels;

private:
    QList<QLabel*>* outer_;
};

// Label highlighting: red background behind the caption, or back to the window's button-face colour.
void PaintRed(QLabel* label);
void Restore(QLabel* label);
bool IsRed(const QLabel* label);

// The e-mail case check: only a-z, 0-9, "@", ".", "-" and "_" pass.
void CheckMailCase();

// Keeps WordAnswerMissing and the colour of LabelWord up to date for the selected product.
void CheckWordAnswer();

// All conditions the send button requires.
bool OrderGate();

void ResetOrderModuleState();
