#include "app/ProgramStart.h"

#include "app/ErrorGuard.h"
#include "app/FormSet.h"
#include "order/URedAzo.h"

#include <QApplication>
#include <QIcon>

bool StartProgram(QApplication& app) {
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.ico")));
    // Must come before CreateForms, since the forms' fonts are settled as each form is built.
    InstallFontSubstitutes();

    bool created = false;
    Guarded([&] {
        CreateForms();
        created = true;
    });
    if (!created)
        return false;
    FormOr->show();
    return true;
}
