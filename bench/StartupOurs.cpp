// The order program as shipped, started the same way, ending after the first paint of its window.
// Measured by startup_bench against startup_bare.
//
// startup_ours [--grab file.png]   --grab also saves what the window shows, to compare renderings
#include "QuitAfterFirstPaint.h"

#include "app/FormSet.h"
#include "app/ProgramStart.h"
#include "app/ShellApplication.h"
#include "order/URedAzo.h"

#include <QPixmap>

int main(int argc, char** argv) {
    ShellApplication app(argc, argv);
    if (!StartProgram(app))
        return 1;
    new QuitAfterFirstPaint(FormOr);
    app.exec();
    const QStringList arguments = app.arguments();
    const bool saved =
        arguments.size() != 3 || arguments[1] != QLatin1String("--grab") || FormOr->grab().save(arguments[2]);
    DestroyForms();
    if (!saved)
        return 1;
    return 0;
}
