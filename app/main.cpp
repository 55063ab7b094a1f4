#include "app/FormSet.h"
#include "app/ProgramStart.h"
#include "app/ShellApplication.h"

int main(int argc, char** argv) {
    ShellApplication app(argc, argv);
    if (!StartProgram(app))
        return 1; // the error box has told why; no window was shown
    app.exec();
    DestroyForms();
    return 0;
}
