// Owner-drawn list boxes: the list's dialog measures and paints the items.
// Heights are asked for when an item is added (every item of a variable
// list, the first item of a fixed one for all) and kept with the item; each
// paint of an item reaches the dialog as wm_drawitem with a device context
// over the painter the list is painting with.
#include "platform/ui/extra_controls.h"

#include "platform/gdi/gdi.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace plat::detail {
namespace {

const char* const fixed_height_name = "fenwold_owner_item_height";

intptr_t ask_dialog(const record_ptr& list, unsigned msg, intptr_t lparam) {
    auto dialog = find(list->parent);
    return dialog ? deliver(dialog, msg, uintptr_t(list->id), lparam) : 0;
}

class owner_delegate : public QStyledItemDelegate {
  public:
    owner_delegate(std::weak_ptr<window_record> rec, QObject* parent) : QStyledItemDelegate(parent), rec_(rec) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QVariant h = index.data(Qt::SizeHintRole);
        if (h.isValid()) return h.toSize();
        return QSize(option.rect.width(), QFontMetrics(option.font).height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto rec = rec_.lock();
        if (!rec) return;
        draw_item_struct item;
        item.ctl_id = unsigned(rec->id);
        item.item_id = index.row();
        item.item_action = oda_drawentire;
        if (option.state & QStyle::State_Selected) item.item_state |= ods_selected;
        if (option.state & QStyle::State_HasFocus) item.item_state |= ods_focus;
        item.item_window = rec->handle;
        item.item = {option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
        item.item_data = uintptr_t(index.data(Qt::UserRole).value<qlonglong>());
        // The context borrows the list's painter for the length of the call.
        QPainter* before = rec->painter;
        rec->painter = painter;
        paint_struct ps;
        item.dc = begin_paint(rec->handle, &ps);
        ask_dialog(rec, wm_drawitem, intptr_t(&item));
        end_paint(rec->handle, &ps);
        rec->painter = before;
    }

  private:
    std::weak_ptr<window_record> rec_;
};

} // namespace

bool is_owner_drawn_list(const record_ptr& rec) {
    return rec->style & (lbs_ownerdrawfixed | lbs_ownerdrawvariable);
}

void make_owner_drawn(const record_ptr& rec, QListWidget* list) {
    list->setItemDelegate(new owner_delegate(rec, list));
    list->setUniformItemSizes(!(rec->style & lbs_ownerdrawvariable));
}

void measure_owner_item(const record_ptr& rec, QListWidget* list, int index) {
    QListWidgetItem* item = list->item(index);
    if (!item) return;
    int height = list->property(fixed_height_name).toInt();
    if (height <= 0 || (rec->style & lbs_ownerdrawvariable)) {
        measure_item_struct m;
        m.ctl_id = unsigned(rec->id);
        m.item_id = (rec->style & lbs_ownerdrawvariable) ? unsigned(index) : 0;
        m.item_width = unsigned(list->viewport()->width());
        m.item_data = uintptr_t(item->data(Qt::UserRole).value<qlonglong>());
        ask_dialog(rec, wm_measureitem, intptr_t(&m));
        height = m.item_height > 0 ? int(m.item_height) : QFontMetrics(list->font()).height();
        if (!(rec->style & lbs_ownerdrawvariable)) list->setProperty(fixed_height_name, height);
    }
    item->setSizeHint(QSize(list->viewport()->width(), height));
}

} // namespace plat::detail
