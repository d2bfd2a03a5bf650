// Letters by the Unicode character data Qt carries, never by the C
// library's locale tables.
#include "platform/ui/characters.h"

#include <QChar>

namespace plat {

char32_t letter_lower(char32_t code) {
    if (code > QChar::LastValidCodePoint || !QChar::isLetter(code)) return 0;
    return QChar::toLower(code);
}

} // namespace plat
