// The entry fields' filter and its table of nearest letters, on any text. What a name field shows is
// always code page 1252 without control characters; every character the code page can carry stays, in
// its order, and nothing is added but the stand-ins of the others and one blank for a line break; the
// filter changes nothing the second time; an address field keeps every character but the controls.
//
// Input: a flags byte (bit 0: name field, else address field; bit 1: the text is UTF-16LE, so that lone
// surrogates come too, else UTF-8; the other bits place the cursor), then the pasted text.
#include "FuzzCheck.h"

#include "order/EntryFilter.h"
#include "platform/Cp1252.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Which characters are line breaks and controls, written out here apart from the filter's own on
// purpose: shared, a character that the filter sorts wrongly would agree with itself; kept apart, it
// shows up as a finding, and so does any change to the filter's sets that this list does not follow.
bool IsLineBreakOrTab(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\t' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool Carried(char32_t c) {
    return platform::IsCp1252Representable(c) && !IsControl(c) && !IsLineBreakOrTab(c);
}

QList<char32_t> CodePoints(const QString& text) {
    QList<char32_t> points;
    for (const uint c : text.toUcs4())
        points.append(char32_t(c));
    return points;
}

// The nearest letters of a character that is no control: its own when the code page has it; else
// characters of the code page only, a letter for a letter and blanks only for a blank.
void CheckNearestLetters(char32_t c) {
    const std::optional<QString> nearest = NearestCp1252Letters(c);
    if (Carried(c)) {
        FUZZ_REQUIRE(nearest && CodePoints(*nearest) == QList<char32_t>{c});
        return;
    }
    if (!nearest)
        return;
    const QList<char32_t> letters = CodePoints(*nearest);
    FUZZ_REQUIRE(!letters.isEmpty());
    bool anyLetter = false;
    for (const char32_t letter : letters) {
        FUZZ_REQUIRE(Carried(letter));
        anyLetter = anyLetter || QChar::isLetter(letter);
    }
    if (QChar::isLetter(c))
        FUZZ_REQUIRE(anyLetter);
    // Blanks stand in for a blank only.
    if (!QChar::isSpace(c))
        FUZZ_REQUIRE(!nearest->trimmed().isEmpty());
}

void CheckName(const QString& pasted, const QString& shown, const QString& refused) {
    const QList<char32_t> source = CodePoints(pasted.normalized(QString::NormalizationForm_C));
    const QList<char32_t> result = CodePoints(shown);
    for (const char32_t c : result)
        FUZZ_REQUIRE(Carried(c));

    // Every character the code page carries is there, in its order; the rest are their stand-ins, a
    // blank for a run of line breaks, or nothing (and then refused).
    qsizetype at = 0;
    qsizetype allowed = 0;
    QString expectedRefused;
    for (const char32_t c : source) {
        if (!IsControl(c) && !IsLineBreakOrTab(c))
            CheckNearestLetters(c);
        if (Carried(c)) {
            while (at < result.size() && result[at] != c)
                ++at;
            FUZZ_REQUIRE(at < result.size());
            ++at;
            ++allowed;
        } else if (IsLineBreakOrTab(c)) {
            ++allowed;
        } else if (!IsControl(c)) {
            if (const std::optional<QString> nearest = NearestCp1252Letters(c))
                allowed += CodePoints(*nearest).size();
            else
                expectedRefused.append(QStringView(QChar::fromUcs4(c)));
        }
    }
    FUZZ_REQUIRE(result.size() <= allowed);
    FUZZ_REQUIRE(refused == expectedRefused);
}

void CheckKept(const QString& pasted, const QString& shown, const QString& refused) {
    FUZZ_REQUIRE(refused.isEmpty());
    // The text with its control characters left out and each run of line breaks and tabs one blank
    // (none at the start, none beside a blank that follows).
    QList<char32_t> expected;
    bool blank = false;
    for (const char32_t c : CodePoints(pasted)) {
        if (IsLineBreakOrTab(c)) {
            blank = !expected.isEmpty();
            continue;
        }
        if (IsControl(c))
            continue;
        if (blank && c != U' ' && expected.last() != U' ')
            expected.append(U' ');
        blank = false;
        expected.append(c);
    }
    FUZZ_REQUIRE(CodePoints(shown) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const EntryKind kind = flags & 1 ? EntryKind::Name : EntryKind::Kept;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const QString pasted =
        flags & 2 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qsizetype(size - 1) / 2)
                  : QString::fromUtf8(text, qsizetype(size - 1));

    QString refused;
    const QString shown = FilterEntryText(pasted, kind, &refused);
    if (kind == EntryKind::Name)
        CheckName(pasted, shown, refused);
    else
        CheckKept(pasted, shown, refused);

    // The field runs the filter on every edit: what it shows must come through unchanged.
    QString refusedAgain;
    FUZZ_REQUIRE(FilterEntryText(shown, kind, &refusedAgain) == shown && refusedAgain.isEmpty());

    // The field's validator: the text filtered, the cursor inside it, the refusal told once.
    EntryFilter filter(kind, nullptr);
    int told = 0;
    QString toldCharacters;
    filter.refused = [&](const QString& characters) {
        ++told;
        toldCharacters = characters;
    };
    QString input = pasted;
    int position = int((flags >> 2) % (pasted.size() + 1));
    FUZZ_REQUIRE(filter.validate(input, position) == QValidator::Acceptable);
    FUZZ_REQUIRE(input == shown);
    FUZZ_REQUIRE(position >= 0 && position <= input.size());
    FUZZ_REQUIRE(told == (refused.isEmpty() ? 0 : 1) && toldCharacters == refused);
    return 0;
}
