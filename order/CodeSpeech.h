#pragma once

#include <QString>

// The code of a picture spelled for a screen reader, character by character with its case and kind,
// first in Italian, then in English: "Kx7" gives
//   "K maiuscola, x minuscola, 7 cifra. K capital letter, x small letter, 7 digit."
// A screen reader that reads "K" and "k" alike, or a code read by ear, loses nothing.
QString SpelledCode(const QString& code);
