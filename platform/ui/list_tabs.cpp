// Tab stops of list boxes: an item's text is drawn in pieces, each piece
// after a tab starting at the next stop. Every list box that draws its own
// items expands tabs: at the stops its dialog set, else at the default ones.
// Stops are given in dialog units of the list's dialog; one stop repeats at
// that interval; past the last of several, and with none, stops come every
// 32 dialog units (eight average characters).
#include "platform/ui/detail.h"
#include "platform/ui/extra_controls.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plat::detail {
namespace {

constexpr int default_interval = 32; // dialog units

struct text_piece {
    int x; // from the start of the text, in pixels
    QString text;
};

class tab_delegate : public QStyledItemDelegate {
  public:
    tab_delegate(double unit, QObject* parent) : QStyledItemDelegate(parent), unit_(unit) {}

    void set_stops(std::vector<int> stops) { stops_ = std::move(stops); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (!item.text.contains('\t')) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const std::vector<text_piece> pieces = lay_out(item.text, QFontMetrics(item.font));
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        QRect area = text_area(item, style);
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, w);
        painter->save();
        painter->setFont(item.font);
        const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal
                                                                             : QPalette::Disabled;
        const bool selected = item.state & QStyle::State_Selected;
        painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(area, Qt::IntersectClip);
        for (const text_piece& p : pieces)
            painter->drawText(QRect(area.left() + p.x, area.top(), area.width() - p.x, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, p.text);
        painter->restore();
    }

    // As wide as the expanded text, so that a horizontal scroll reaches its end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (!item.text.contains('\t')) return size;
        QFontMetrics fm(item.font);
        const std::vector<text_piece> pieces = lay_out(item.text, fm);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int margin = text_margin(style, option.widget);
        size.setWidth(std::max(size.width(), pieces.back().x + fm.horizontalAdvance(pieces.back().text) + 2 * margin));
        return size;
    }

  private:
    // Where the toolkit draws an item's text, so that lines with tabs and
    // lines without start at the same place.
    static int text_margin(const QStyle* style, const QWidget* w) {
        return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    }
    static QRect text_area(const QStyleOptionViewItem& item, const QStyle* style) {
        const int margin = text_margin(style, item.widget);
        return style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget)
            .adjusted(margin, 0, -margin, 0);
    }

    std::vector<text_piece> lay_out(const QString& text, const QFontMetrics& fm) const {
        std::vector<text_piece> pieces;
        int x = 0;
        const QStringList parts = text.split('\t');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) x = next_stop(x);
            pieces.push_back({x, parts[i]});
            x += fm.horizontalAdvance(parts[i]);
        }
        return pieces;
    }

    // Rounded as the dialog maps its own units.
    int pixels(int units) const { return int(std::lround(units * unit_)); }

    // The first stop right of x.
    int next_stop(int x) const {
        for (int s : stops_)
            if (pixels(s) > x) return pixels(s);
        const int step = stops_.size() == 1 && stops_[0] > 0 ? stops_[0] : default_interval;
        const int base = stops_.size() > 1 ? stops_.back() : 0;
        // Start one step short of x, so that a long line costs no more
        // than a short one.
        int count = std::max(1, int(std::floor((x / unit_ - base) / step)));
        while (pixels(base + count * step) <= x)
            ++count;
        return pixels(base + count * step);
    }

    double unit_;            // pixels per dialog unit across
    std::vector<int> stops_; // dialog units; none: the default interval
};

} // namespace

void make_tabbed(const record_ptr& rec, QListWidget* list) {
    double unit = 1.5;
    if (auto dlg = find(rec->parent); dlg && dlg->kind == window_kind::dialog) unit = dlg->unit_x;
    list->setItemDelegate(new tab_delegate(unit, list));
}

intptr_t set_list_tab_stops(QListWidget* list, int count, intptr_t stops) {
    auto* tabs = dynamic_cast<tab_delegate*>(list->itemDelegate());
    if (!tabs) return 0; // an owner-drawn list draws its own text
    std::vector<int> units;
    const int* given = reinterpret_cast<const int*>(stops);
    for (int i = 0; given && i < count; ++i)
        units.push_back(given[i]);
    tabs->set_stops(std::move(units));
    list->viewport()->update();
    return 1;
}

} // namespace plat::detail
