#pragma once

#include <QString>
#include <QValidator>

#include <functional>
#include <optional>

// Keeps an entry field to single-line text. A pasted line break or tab between two words becomes one
// blank and other control characters are left out. What happens to a character that code page 1252,
// the order file's text, lacks depends on the field:
// - Name: the nearest letter the code page has takes its place, visibly (ł becomes l, ő becomes o); a
//   character without one is refused, and the field reports it through `refused`.
// - Kept: the character stays, so that the checks refuse the text with their own messages (an e-mail
//   address with "ł" must never become another, valid address).
// Either way the field shows exactly what the order record will carry.
enum class EntryKind { Name, Kept };

class EntryFilter : public QValidator {
public:
    EntryFilter(EntryKind kind, QObject* parent) : QValidator(parent), m_kind(kind) {}
    State validate(QString& input, int& position) const override;

    // Told the characters left out of one edit, once per edit.
    std::function<void(const QString& refused)> refused;

private:
    EntryKind m_kind;
};

// The filtering itself, for a whole text. `refused` collects the characters left out for want of a
// letter in the code page (control characters are not counted).
QString FilterEntryText(const QString& text, EntryKind kind, QString* refused = nullptr);

// The code page 1252 letters nearest to a character outside it: the same letter without the marks the
// code page lacks, a fixed stand-in for letters that have no marks to drop (ł, đ, ı, ŧ, ...), or the
// letters a compatibility form stands for ("ﬁ" is "fi", a full-width "Ａ" is "A").
std::optional<QString> NearestCp1252Letters(char32_t c);
