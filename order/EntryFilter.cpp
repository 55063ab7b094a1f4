#include "order/EntryFilter.h"

#include "platform/Cp1252.h"

#include <QString>

#include <array>
#include <utility>

namespace {

bool IsLineBreakOrTab(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\t' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Letters that carry their difference in the letter itself rather than in a combining mark, so that
// taking the mark off finds nothing.
constexpr std::array<std::pair<char32_t, char32_t>, 22> StrokedLetters = {{
    {U'ł', U'l'}, {U'Ł', U'L'}, {U'đ', U'd'}, {U'Đ', U'D'}, {U'ħ', U'h'}, {U'Ħ', U'H'},
    {U'ı', U'i'}, {U'ŀ', U'l'}, {U'Ŀ', U'L'}, {U'ŧ', U't'}, {U'Ŧ', U'T'}, {U'ƀ', U'b'},
    {U'ɨ', U'i'}, {U'ƚ', U'l'}, {U'ȥ', U'z'}, {U'ƶ', U'z'}, {U'Ƶ', U'Z'}, {U'ǥ', U'g'},
    {U'Ǥ', U'G'}, {U'ɍ', U'r'}, {U'Ɍ', U'R'}, {U'ĸ', U'k'},
}};

std::optional<char32_t> SingleCp1252Character(const QString& text) {
    const QList<uint> characters = text.normalized(QString::NormalizationForm_C).toUcs4();
    if (characters.size() != 1 || !platform::IsCp1252Representable(characters.front()))
        return std::nullopt;
    return characters.front();
}

// The character's base and as many of its marks as still make a code page 1252 letter: "ǘ" keeps
// its diaeresis ("ü"), "ő" loses its double acute ("o").
std::optional<char32_t> DropMarks(char32_t c, QString::NormalizationForm form) {
    const QList<uint> parts = QString::fromUcs4(&c, 1).normalized(form).toUcs4();
    if (parts.isEmpty())
        return std::nullopt;
    for (qsizetype kept = parts.size(); kept >= 1; --kept) {
        const QString candidate =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(parts.constData()), kept);
        if (const auto letter = SingleCp1252Character(candidate); letter && !IsControl(*letter))
            return letter;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> NearestCp1252Letters(char32_t c) {
    if (platform::IsCp1252Representable(c))
        return QString::fromUcs4(&c, 1);
    for (const auto& [letter, nearest] : StrokedLetters)
        if (letter == c)
            return QString::fromUcs4(&nearest, 1);
    if (const auto letter = DropMarks(c, QString::NormalizationForm_D))
        return QString::fromUcs4(&*letter, 1);
    // Compatibility forms: full-width and other presentation forms, ligatures ("ﬁ" is "fi"): every
    // character they stand for must then be in the code page, marks it lacks left off.
    const QString compatible = QString::fromUcs4(&c, 1)
                                   .normalized(QString::NormalizationForm_KD)
                                   .normalized(QString::NormalizationForm_C);
    QString letters;
    for (const char32_t part : compatible.toUcs4()) {
        if (platform::IsCp1252Representable(part) && !IsControl(part)) {
            letters.append(QString::fromUcs4(&part, 1));
        } else if (QChar::isMark(part)) {
            continue;
        } else if (const auto letter = DropMarks(part, QString::NormalizationForm_D)) {
            letters.append(QString::fromUcs4(&*letter, 1));
        } else {
            return std::nullopt;
        }
    }
    // Blanks alone stand in for a blank only: a spacing accent ("˘" is a blank and a breve) would
    // otherwise leave a blank where a character was refused.
    if (letters.trimmed().isEmpty() && !QChar::isSpace(c))
        return std::nullopt;
    return letters;
}

QString FilterEntryText(const QString& text, EntryKind kind, QString* refused) {
    // A name typed or pasted as a letter and a separate accent ("e" and U+0301) is the accented letter.
    const QString source = kind == EntryKind::Name ? text.normalized(QString::NormalizationForm_C) : text;
    QString kept;
    kept.reserve(source.size());
    bool pendingBlank = false;
    for (const char32_t c : source.toUcs4()) {
        if (IsLineBreakOrTab(c)) {
            pendingBlank = !kept.isEmpty();
            continue;
        }
        if (IsControl(c))
            continue;
        // Not QString::fromUcs4, which takes a U+FEFF (zero width no-break space) for a byte order mark
        // and drops it unseen.
        QString letters = QStringView(QChar::fromUcs4(c)).toString();
        if (kind == EntryKind::Name && !platform::IsCp1252Representable(c)) {
            const std::optional<QString> nearest = NearestCp1252Letters(c);
            if (!nearest) {
                if (refused)
                    refused->append(letters);
                continue;
            }
            letters = *nearest;
        }
        if (pendingBlank && letters != QLatin1String(" ") && !kept.endsWith(QLatin1Char(' ')))
            kept.append(QLatin1Char(' '));
        pendingBlank = false;
        kept.append(letters);
    }
    return kept;
}

QValidator::State EntryFilter::validate(QString& input, int& position) const {
    QString refusedCharacters;
    const QString filtered = FilterEntryText(input, m_kind, &refusedCharacters);
    if (filtered != input) {
        // Keep the cursor where it was relative to the end, which is where a paste leaves it.
        const int fromEnd = int(input.size()) - position;
        input = filtered;
        position = qBound(0, int(filtered.size()) - fromEnd, int(filtered.size()));
    }
    if (!refusedCharacters.isEmpty() && refused)
        refused(refusedCharacters);
    return Acceptable;
}
