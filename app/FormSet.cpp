#include "app/FormSet.h"

#include "mailcheck/UnVerMail.h"
#include "order/URedAzo.h"
#include "transfer/UnFTP.h"

#include <QApplication>
#include <QFont>

void CreateForms() {
    FormOr = new TFormOr();
    FormOr->FormCreate(FormOr);
    FormFTP = new TFormFTP();
    ForVerMail = new TForVerMail();
}

void DestroyForms() {
    delete ForVerMail;
    ForVerMail = nullptr;
    delete FormFTP;
    FormFTP = nullptr;
    delete FormOr;
    FormOr = nullptr;
}

void ResetProgramState() {
    ResetOrderModuleState();
    ResetVerifierModuleState();
}

void InstallFontSubstitutes() {
    // Liberation Sans keeps the widths of the old Windows sans-serif faces; DejaVu Sans descends from
    // the same design brief as Verdana.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans Condensed")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
    // The stand-ins for the old sans-serif faces run about five per cent wider; narrowing them keeps every
    // caption inside its designed place. The narrowing is the natural font of the forms' classes, so each
    // font of a form description takes it as the form is built: every face is looked up once, narrowed,
    // instead of once as described and again when a narrower font is laid over the finished form.
    QFont narrower = QApplication::font();
    narrower.setStretch(95);
    for (const char* form : {"TFormOr", "TFormFTP", "TForVerMail"})
        QApplication::setFont(narrower, form);
}
