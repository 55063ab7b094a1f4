#pragma once

class QApplication;

// Brings the program up to its shown order window: the icon, the fonts and the three forms. Returns false
// when the forms could not be created; the error box has told why and no window is shown. The program
// itself and its start-up benchmark both start through here.
bool StartProgram(QApplication& app);
