// The resource tables of the modules, by instance.
#include "platform/ui/resources.h"

#include "platform/ui/detail.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

namespace plat {
namespace {

// Guards the map and its vectors. Lookups hand out pointers into the registered tables and use no
// lock afterwards, so a registered table must stay in place and unchanged.
std::mutex table_lock;
// Built on the first call, so a module can register from a static initialiser whatever order those
// run in.
std::map<hinstance, std::vector<const resource_table*>>& tables() {
    static std::map<hinstance, std::vector<const resource_table*>> t;
    return t;
}

// The member pointer picks the list to search, so dialogs, icons and cursors share one lookup. The
// first match wins: a name repeated in a later table stays hidden.
template <class T>
const T* find_in(hinstance instance, std::span<const T> resource_table::*list, const res_id& name) {
    std::lock_guard lock(table_lock);
    auto it = tables().find(instance ? instance : plugin_instance());
    if (it == tables().end()) return nullptr;
    for (const resource_table* table : it->second)
        for (const T& item : table->*list)
            if (item.name.matches(name)) return &item;
    return nullptr;
}

} // namespace

bool res_id::matches(const res_id& other) const {
    if (name && other.name) return strcasecmp(name, other.name) == 0;
    if (!name && !other.name) return number == other.number;
    // "#123" names the number 123.
    const res_id& text = name ? *this : other;
    const res_id& num = name ? other : *this;
    // Without the leading '#' a text never equals a number: "12" does not match 12, "#12" does.
    return text.name[0] == '#' && std::atoi(text.name + 1) == num.number;
}

// The address of the static is the instance: non-null and shared with no other object.
hinstance plugin_instance() {
    static char marker;
    return &marker;
}

// Keeps the pointer, not a copy. Registering the same table again changes nothing, so
// dialog_templates doesn't list its dialogs twice.
void register_resources(hinstance instance, const resource_table* table) {
    std::lock_guard lock(table_lock);
    auto& list = tables()[instance ? instance : plugin_instance()];
    if (std::find(list.begin(), list.end(), table) == list.end()) list.push_back(table);
}

const dialog_template* find_dialog_template(hinstance instance, res_id name) {
    return find_in(instance, &resource_table::dialogs, name);
}

std::vector<const dialog_template*> dialog_templates(hinstance instance) {
    std::lock_guard lock(table_lock);
    std::vector<const dialog_template*> out;
    auto it = tables().find(instance ? instance : plugin_instance());
    if (it == tables().end()) return out;
    for (const resource_table* table : it->second)
        for (const dialog_template& t : table->dialogs)
            out.push_back(&t);
    return out;
}

const image_template* find_icon_template(hinstance instance, res_id name) {
    return find_in(instance, &resource_table::icons, name);
}

const image_template* find_cursor_template(hinstance instance, res_id name) {
    return find_in(instance, &resource_table::cursors, name);
}

namespace detail {

QImage image_from_template(const image_template& t) {
    QImage image(t.width, t.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Missing rows, short rows and characters without a palette entry leave their pixels
    // transparent. With width 16, the row "ab" can colour only x = 0 and 1.
    for (int y = 0; y < t.height && y < int(t.rows.size()); ++y) {
        const char* row = t.rows[size_t(y)];
        for (int x = 0; x < t.width && row[x]; ++x) {
            for (const auto& entry : t.palette) {
                if (entry.key == row[x]) {
                    image.setPixel(x, y, entry.argb);
                    break;
                }
            }
        }
    }
    return image;
}

} // namespace detail
} // namespace plat
