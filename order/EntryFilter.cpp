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

std::optional<char32_t> NearestCp1252Letter(char32_t c) {
    if (platform::IsCp1252Representable(c))
        return c;
    for (const auto& [letter, nearest] : StrokedLetters)
        if (letter == c)
            return nearest;
    if (const auto letter = DropMarks(c, QString::NormalizationForm_D))
        return letter;
    // Compatibility forms: full-width and other presentation forms of plain letters and digits.
    return DropMarks(c, QString::NormalizationForm_KD);
}

QString FilterEntryText(const QString& text, EntryKind kind, QString* refused) {
    QString kept;
    kept.reserve(text.size());
    bool pendingBlank = false;
    for (char32_t c : text.toUcs4()) {
        if (IsLineBreakOrTab(c)) {
            pendingBlank = !kept.isEmpty();
            continue;
        }
        if (IsControl(c))
            continue;
        if (kind == EntryKind::Name && !platform::IsCp1252Representable(c)) {
            const std::optional<char32_t> nearest = NearestCp1252Letter(c);
            if (!nearest) {
                if (refused)
                    refused->append(QString::fromUcs4(&c, 1));
                continue;
            }
            c = *nearest;
        }
        if (pendingBlank && c != U' ' && !kept.endsWith(QLatin1Char(' ')))
            kept.append(QLatin1Char(' '));
        pendingBlank = false;
        kept.append(QString::fromUcs4(&c, 1));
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
