// Letters by the Unicode character data Qt carries, never by the C
// library's locale tables.
#include "platform/ui/characters.h"

#include <QChar>
#include <QHash>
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

// The letters whose canonical decomposition composition never joins again
// (the letters Unicode excludes from composition: U+0958..U+095F, U+09DC,
// U+FB2A and their like), by the composed form of that decomposition. They
// all lie below U+10000.
const QHash<QString, char32_t>& letters_left_apart() {
    static const QHash<QString, char32_t> letters = [] {
        QHash<QString, char32_t> found;
        for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
            if (QChar::decompositionTag(code) != QChar::Canonical || !QChar::isLetter(code))
                continue;
            const QString apart =
                QString::fromUcs4(&code, 1).normalized(QString::NormalizationForm_C);
            if (apart.toUcs4().size() > 1) found.insert(apart, code);
        }
        return found;
    }();
    return letters;
}

// The longest run from `at` on, a letter and the marks after it, that one
// letter left apart stands for: that letter, and the run's end in *end; 0
// when there is none.
char32_t letter_left_apart(const QList<uint>& text, qsizetype at, qsizetype* end) {
    qsizetype last = at + 1;
    while (last < text.size() && mark(text[last]))
        ++last;
    const QHash<QString, char32_t>& letters = letters_left_apart();
    for (; last > at + 1; --last) {
        const auto found = letters.constFind(
            QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData() + at), last - at));
        if (found == letters.constEnd()) continue;
        *end = last;
        return *found;
    }
    return 0;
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
    const QList<uint> composed = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))
                                     .normalized(QString::NormalizationForm_C)
                                     .toUcs4();
    QList<uint> out;
    out.reserve(composed.size());
    for (qsizetype at = 0; at < composed.size();) {
        qsizetype end = at + 1;
        const char32_t letter = QChar::isLetter(composed[at]) && !mark(composed[at])
                                    ? letter_left_apart(composed, at, &end)
                                    : 0;
        out.push_back(letter ? letter : composed[at]);
        at = letter ? end : at + 1;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size())
        .toStdString();
}

} // namespace plat
