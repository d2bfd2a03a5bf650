// Group boxes as dialogs lay controls out for them: the frame's top line
// runs through the middle of the title's line, and the title sits on it
// near the left, over a gap in the line. Templates place the first row of
// controls about one and a half lines below a group's top, which this
// leaves clear; a frame drawn below a whole title line would cross them.
#include "platform/ui/extra_controls.h"

#include <QGroupBox>
#include <QPainter>

namespace plat::detail {
namespace {

class group_box : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics fm(font());
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
        // An etched frame: a shadow line with a light line inside it.
        const QRect frame = rect().adjusted(0, fm.height() / 2, -1, -1);
        painter.setPen(palette().color(group, QPalette::Mid));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(group, QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        if (title().isEmpty()) return;
        const int gap = 2;
        const int left = fm.averageCharWidth();
        const QRect text(left, 0, std::min(fm.horizontalAdvance(title()), width() - 2 * left), fm.height());
        painter.fillRect(text.adjusted(-gap, 0, gap, 0), palette().color(group, QPalette::Window));
        painter.setPen(palette().color(group, QPalette::WindowText));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
    }
};

} // namespace

QWidget* make_group_box(const QString& title, QWidget* parent) {
    auto* box = new group_box(title, parent);
    box->lower();
    return box;
}

} // namespace plat::detail
