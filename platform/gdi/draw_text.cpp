// Text in a box: the lines of a text placed left, centred or right in a
// rectangle, clipped to it, with the ampersand marking the character to
// underline.
#include "platform/gdi/gdi.h"

#include "platform/ui/detail.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

// One line as shown, and where its underlined character stands (-1: none).
struct shown_line {
    std::string text;
    int underline = -1;
};

// The ampersands taken out: "&x" underlines x, "&&" shows one "&".
shown_line without_prefixes(const std::string& line) {
    shown_line out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '&' && i + 1 < line.size()) {
            ++i;
            if (line[i] != '&') out.underline = int(out.text.size());
        }
        out.text += line[i];
    }
    return out;
}

// The lines of the text: CR, LF, CR LF and LF CR each end one.
std::vector<std::string> split_lines(const char* text, size_t length) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (true) {
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        lines.emplace_back(text + at, end - at);
        if (end == length) break;
        at = end + 1;
        if (at < length && (text[at] == '\r' || text[at] == '\n') && text[at] != text[end]) ++at;
        if (at == length) break;
    }
    return lines;
}

int line_x(const rect& box, int width, unsigned format) {
    if (format & dt_center) return box.left + (box.width() - width) / 2;
    if (format & dt_right) return box.right - width;
    return box.left;
}

void draw_line(QPainter& p, const detail::dc_text_colours& colours, const rect& box, int y,
               const shown_line& line, unsigned format) {
    const QString text = QString::fromUtf8(line.text.data(), int(line.text.size()));
    const QFontMetrics fm(p.font());
    const int width = fm.horizontalAdvance(text);
    const int x = line_x(box, width, format);
    if (colours.opaque) p.fillRect(QRect(x, y, width, fm.height()), colours.background);
    p.setPen(colours.text);
    p.drawText(x, y + fm.ascent(), text);
    if (line.underline < 0) return;
    const QString before = QString::fromUtf8(line.text.data(), line.underline);
    const QString marked = QString::fromUtf8(line.text.data() + line.underline, 1);
    const int from = x + fm.horizontalAdvance(before);
    const int under = y + fm.ascent() + 1;
    p.drawLine(from, under, from + fm.horizontalAdvance(marked) - 1, under);
}

} // namespace

int draw_text(hdc dc, const char* text, int length, const rect* box, unsigned format) {
    if (!dc || !text || !box || length < -1) return 0;
    const size_t n = length == -1 ? std::strlen(text) : size_t(length);
    std::vector<std::string> lines = split_lines(text, n);
    int height = 0;
    const bool drawn = detail::paint_on(dc, [&](QPainter& p, const detail::dc_text_colours& colours) {
        p.save();
        if (!(format & dt_noclip)) p.setClipRect(QRect(box->left, box->top, box->width(), box->height()));
        const int step = QFontMetrics(p.font()).height();
        for (const std::string& line : lines) {
            shown_line shown = format & dt_noprefix ? shown_line{line, -1} : without_prefixes(line);
            draw_line(p, colours, *box, box->top + height, shown, format);
            height += step;
        }
        p.restore();
    });
    return drawn ? height : 0;
}

} // namespace plat
