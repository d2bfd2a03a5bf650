// The hooks every copy of the window layer in the process shares. A plug-in
// links its own copy of this layer; a test's observer and box handler live
// in the test program's copy, which publishes them on the application object
// (there is one per process) so that the plug-in's dialogs and boxes reach
// them as well.
#include "platform/ui/detail.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>
#include <QVariant>

namespace plat::detail {
namespace {

constexpr const char* property_name = "fenwold_shared_hooks";

void opened_here(hwnd dialog) {
    dialog_opened(dialog);
}

int box_here(hwnd owner, const char* text, const char* caption, unsigned style) {
    return message_box(owner, text, caption, style);
}

const shared_hooks table{opened_here, box_here};

const shared_hooks* published() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    return reinterpret_cast<const shared_hooks*>(app->property(property_name).value<quintptr>());
}

} // namespace

const shared_hooks* own_hooks() {
    return &table;
}

void publish_hooks(const shared_hooks* hooks) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Only the copy that published may withdraw.
    if (!hooks && published() != &table) return;
    app->setProperty(property_name, QVariant::fromValue(reinterpret_cast<quintptr>(hooks)));
}

const shared_hooks* foreign_hooks() {
    const shared_hooks* hooks = published();
    return hooks == &table ? nullptr : hooks;
}

} // namespace plat::detail
