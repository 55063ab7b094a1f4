#include "app/FormSet.h"

#include "mailcheck/UnVerMail.h"
#include "order/URedAzo.h"
#include "transfer/UnFTP.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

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

namespace {

// The faces the form descriptions name, and what stands in for each where the system lacks it.
struct FormFace {
    const char* described;
    QStringList standIns; // the first installed one serves
};

#ifdef Q_OS_WIN
// Windows has the described faces under their present names. Its "MS Sans Serif" and "Small Fonts"
// are bitmap faces, drawn neither bold nor at every size, so the outline faces take their place. A
// system without Microsoft Sans Serif gets the Linux look-alikes (the project's Wine prefix maps the
// Windows names to them itself).
const FormFace FormFaces[] = {
    {"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arial"}},
    {"Small Fonts", {"Microsoft Sans Serif", "Liberation Sans Narrow", "Arial"}},
    {"Verdana", {"Verdana", "DejaVu Sans"}},
};
#else
// Liberation Sans keeps the widths of the old Windows sans-serif faces; DejaVu Sans descends from the
// same design brief as Verdana.
const FormFace FormFaces[] = {
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"Small Fonts", {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans Condensed"}},
    {"Verdana", {"DejaVu Sans"}},
};
#endif

// Where the described face exists only as a bitmap face, the stand-in takes over outright.
QHash<QString, QString> replacedFaces;

} // namespace

void InstallFontSubstitutes() {
    for (const FormFace& face : FormFaces) {
        const QString described = QString::fromLatin1(face.described);
        QFont::insertSubstitutions(described, face.standIns);
#ifdef Q_OS_WIN
        for (const QString& standIn : face.standIns) {
            if (QFontDatabase::hasFamily(standIn)) {
                replacedFaces.insert(described, standIn);
                break;
            }
        }
#endif
    }
    // The Linux look-alikes run about five per cent wider than the faces they stand for; narrowing them
    // keeps every caption inside its designed place. Windows' Microsoft Sans Serif needs none, and where
    // a Windows build meets the look-alikes (under Wine) its text drawing loses the bold weight of a
    // narrowed face: labels size themselves to their captions there instead.
#ifndef Q_OS_WIN
    // The narrowing is the natural font of the forms' classes, so each font of a form description takes
    // it as the form is built: every face is looked up once, narrowed, instead of once as described and
    // again when a narrower font is laid over the finished form.
    QFont natural = QApplication::font();
    natural.setStretch(95);
    // Every text the forms draw lies within the stand-ins' own characters (the fixed texts and code page
    // 1252), so no other face need be lined up behind each of them. A character outside them can only be
    // typed into the address or code fields, which keep it for their checks to refuse: it shows as a
    // box there, and screen readers still read it.
    natural.setStyleStrategy(QFont::NoFontMerging);
    for (const char* form : {"TFormOr", "TFormFTP", "TForVerMail"})
        QApplication::setFont(natural, form);
#endif
}

void UseInstalledFaces(QWidget* form) {
    if (replacedFaces.isEmpty())
        return;
    const auto adapt = [](QWidget* widget) {
        if (!widget->testAttribute(Qt::WA_SetFont))
            return;
        const QString standIn = replacedFaces.value(widget->font().family());
        if (standIn.isEmpty())
            return;
        QFont font = widget->font();
        font.setFamily(standIn);
        widget->setFont(font);
    };
    adapt(form);
    for (QWidget* widget : form->findChildren<QWidget*>())
        adapt(widget);
}
