// Letters by the Unicode character data Qt carries, never by the C
// library's locale tables.
#include "platform/ui/characters.h"

#include <QChar>
#include <QList>
#include <QString>

namespace plat {

namespace {

bool capital(char32_t code) {
    return QChar::isUpper(code) || QChar::isTitleCase(code);
}

bool mark(char32_t code) {
    const QChar::Category c = QChar::category(code);
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining ||
           c == QChar::Mark_Enclosing;
}

// The lower case of a capital that has no one-character lower case: its
// compatibility form, lowered and composed; the first character when only
// marks follow it and it is a letter that is no capital; else 0.
char32_t lower_of_capital(char32_t code) {
    const QList<uint> lowered = QString::fromUcs4(&code, 1)
                                    .normalized(QString::NormalizationForm_KC)
                                    .toLower()
                                    .normalized(QString::NormalizationForm_C)
                                    .toUcs4();
    if (lowered.isEmpty()) return 0;
    const char32_t first = lowered.front();
    if (!QChar::isLetter(first) || capital(first)) return 0;
    for (qsizetype i = 1; i < lowered.size(); ++i)
        if (!mark(lowered[i])) return 0;
    return first;
}

} // namespace

char32_t letter_lower(char32_t code) {
    if (code > QChar::LastValidCodePoint || !QChar::isLetter(code)) return 0;
    const char32_t lower = QChar::toLower(code);
    if (!capital(lower)) return lower;
    const char32_t other = lower_of_capital(code);
    return other ? other : lower;
}

std::string text_composed(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return text.normalized(QString::NormalizationForm_C).toStdString();
}

} // namespace plat
