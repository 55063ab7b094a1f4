/*
 * Spells a code one character at a time with its kind, first with Italian words and then with
 * English ones, the two spellings joined by one blank.
 */
#include "order/CodeSpeech.h"

#include <QStringList>

namespace {

QString Spelled(const QString& code, const char* capital, const char* small, const char* digit,
                const char* other) {
    QStringList parts;
    for (const QChar c : code) {
        // Digits are tested first, so only non-digits are judged by case, and anything neither
        // digit nor cased gets the word for "other".
        const char* kind = c.isDigit() ? digit : c.isUpper() ? capital : c.isLower() ? small : other;
        parts << QString(c) + QLatin1Char(' ') + QLatin1String(kind);
    }
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace

QString SpelledCode(const QString& code) {
    // Without this an empty code would come out as ". ." because each spelling still adds its
    // closing full stop.
    if (code.isEmpty())
        return QString();
    return Spelled(code, "maiuscola", "minuscola", "cifra", "simbolo") + QLatin1Char(' ') +
           Spelled(code, "capital letter", "small letter", "digit", "sign");
}
