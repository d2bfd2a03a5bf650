// Tab stops of list boxes: an item's text is drawn in pieces, each piece
// after a tab starting at the next stop. Stops are given in dialog units of
// the list's dialog; one stop repeats at that interval, none means every
// eight average characters (32 dialog units).
#include "platform/ui/detail.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <vector>

namespace plat::detail {
namespace {

class tab_delegate : public QStyledItemDelegate {
  public:
    tab_delegate(std::vector<int> stops, QObject* parent)
        : QStyledItemDelegate(parent), stops_(std::move(stops)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QString text = index.data(Qt::DisplayRole).toString();
        if (!text.contains('\t')) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, w);
        painter->save();
        painter->setFont(option.font);
        bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect r = option.rect.adjusted(3, 0, 0, 0);
        int x = 0;
        const QStringList pieces = text.split('\t');
        QFontMetrics fm(option.font);
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) x = next_stop(x);
            painter->drawText(QRect(r.left() + x, r.top(), r.width() - x, r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, pieces[i]);
            x += fm.horizontalAdvance(pieces[i]);
        }
        painter->restore();
    }

  private:
    int next_stop(int x) const {
        for (int s : stops_)
            if (s > x) return s;
        int step = stops_.size() == 1 ? stops_[0] : 48;
        if (step <= 0) step = 48;
        int last = stops_.size() > 1 ? stops_.back() : 0;
        while (last <= x)
            last += step;
        return last;
    }
    std::vector<int> stops_;
};

} // namespace

intptr_t set_list_tab_stops(const record_ptr& rec, QListWidget* list, int count, intptr_t stops) {
    double unit = 1.5;
    if (auto dlg = find(rec->parent)) unit = dlg->unit_x;
    std::vector<int> pixels;
    const int* given = reinterpret_cast<const int*>(stops);
    if (count <= 0 || !given) pixels.push_back(int(32 * unit));
    for (int i = 0; given && i < count; ++i)
        pixels.push_back(int(given[i] * unit));
    QAbstractItemDelegate* old = list->itemDelegate();
    list->setItemDelegate(new tab_delegate(std::move(pixels), list));
    if (old && old->parent() == list) old->deleteLater();
    return 1;
}

} // namespace plat::detail
