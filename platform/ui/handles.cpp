// Window handles and their registry. A handle is a 32-bit number drawn from
// a counter in shared memory, so that no two windows on the machine share
// one while they live; the registry maps the handles of this process to
// their records and widgets.
#include "platform/ui/detail.h"
#include "platform/ui/remote_windows.h"

#include <QApplication>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

namespace plat::detail {
namespace {

// A fresh shared counter is zero-filled, so the loop in new_handle draws past this many numbers
// before the first one is accepted.
constexpr uint32_t first_handle = 0x10000; // below are ids and small numbers

// Maps the counter once per process and remembers the outcome: after a failure the result stays
// null and draw_number keeps to its local sequence. The user id in the name gives each user a
// counter of their own.
std::atomic<uint32_t>* shared_counter() {
    static std::atomic<uint32_t>* counter = []() -> std::atomic<uint32_t>* {
        std::string name = "/fenwold-window-handles-" + std::to_string(getuid());
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0) return nullptr;
        void* p = nullptr;
        // Sizing an object that already has this size keeps its value, so a process that starts
        // later carries on counting where the others are.
        if (ftruncate(fd, sizeof(std::atomic<uint32_t>)) == 0)
            p = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                     0);
        // The mapping stays valid after the descriptor is closed.
        close(fd);
        if (!p || p == MAP_FAILED) return nullptr;
        // An atomic that fell back on a lock would keep that lock inside one process, and the
        // count would no longer be atomic between processes.
        static_assert(std::atomic<uint32_t>::is_always_lock_free);
        return static_cast<std::atomic<uint32_t>*>(p);
    }();
    return counter;
}

// Guards the registry and the children lists changed through it. It is not recursive: find,
// children_of and all_windows take it themselves, so none of them may be called while it is held.
std::mutex registry_lock;
std::unordered_map<hwnd, record_ptr>& registry() {
    static std::unordered_map<hwnd, record_ptr> windows;
    return windows;
}

uint32_t draw_number() {
    if (auto* counter = shared_counter()) return counter->fetch_add(1);
    // No shared memory: a per-process sequence seeded apart by the process id.
    static std::atomic<uint32_t> local{static_cast<uint32_t>(getpid()) << 12};
    return local.fetch_add(1);
}

} // namespace

// Draws until a number is neither in the reserved low range, which also comes round again when the
// counter wraps, nor held by a live window here. The number is not entered in the registry;
// add_window does that.
uint32_t new_handle() {
    for (;;) {
        uint32_t h = draw_number();
        if (h < first_handle) continue;
        std::lock_guard lock(registry_lock);
        if (!registry().count(h)) return h;
    }
}

hwnd add_window(record_ptr rec) {
    // A record that already carries a handle keeps it, so a handle can be given out before its
    // window is registered.
    hwnd h = rec->handle ? rec->handle : new_handle();
    rec->handle = h;
    if (rec->widget) {
        // The properties let handle_of and the searches below identify a widget without its
        // record.
        rec->widget->setProperty("fenwold_hwnd", QVariant::fromValue<uint>(h));
        if (rec->kind == window_kind::control) rec->widget->setProperty("fenwold_id", rec->id);
    }
    publish_window(h);
    std::lock_guard lock(registry_lock);
    registry()[h] = rec;
    if (rec->parent) {
        // The parent has to be registered before its children. Otherwise the child still names its
        // parent, but children_of does not list it.
        auto it = registry().find(rec->parent);
        if (it != registry().end()) it->second->children.push_back(h);
    }
    return h;
}

void remove_window(hwnd handle) {
    withdraw_window(handle);
    std::lock_guard lock(registry_lock);
    auto it = registry().find(handle);
    if (it == registry().end()) return;
    // The parent's list is cleaned while the record can still be read through the iterator.
    // Records of the window's own children stay registered.
    if (auto parent = registry().find(it->second->parent); parent != registry().end())
        std::erase(parent->second->children, handle);
    registry().erase(it);
}

record_ptr find(hwnd handle) {
    if (!handle) return nullptr;
    std::lock_guard lock(registry_lock);
    auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second;
}

hwnd handle_of(const QWidget* widget) {
    // Climbs to the nearest ancestor with a handle, so an inner part of a compound control, such
    // as a viewport, answers with the control's handle.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property("fenwold_hwnd");
        if (v.isValid()) return v.toUInt();
    }
    return 0;
}

record_ptr find_widget(const QWidget* widget) {
    return find(handle_of(widget));
}

QWidget* widget_of(hwnd handle) {
    auto rec = find(handle);
    return rec ? rec->widget.data() : nullptr;
}

QWidget* widget_anywhere(hwnd handle) {
    if (QWidget* w = widget_of(handle)) return w;
    if (!handle) return nullptr;
    // The registry did not have it, so every widget of the application is searched for one marked
    // with the handle.
    for (QWidget* w : QApplication::allWidgets()) {
        QVariant v = w->property("fenwold_hwnd");
        if (v.isValid() && v.toUInt() == handle) return w;
    }
    return nullptr;
}

QWidget* control_anywhere(hwnd dialog, int id) {
    QWidget* top = widget_anywhere(dialog);
    if (!top) return nullptr;
    // The nearest control with the id: a dialog's own before its pages'.
    std::vector<QWidget*> level{top};
    while (!level.empty()) {
        std::vector<QWidget*> next;
        for (QWidget* w : level)
            for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                QVariant v = c->property("fenwold_id");
                if (v.isValid() && v.toInt() == id) return c;
                next.push_back(c);
            }
        level = std::move(next);
    }
    return nullptr;
}

record_ptr dialog_of(const record_ptr& rec) {
    // Starts with the record itself, so a dialog answers with itself. Each step calls find, which
    // takes the registry lock.
    for (record_ptr r = rec; r; r = find(r->parent)) {
        if (r->kind == window_kind::dialog || r->kind == window_kind::common_dialog) return r;
        // A top-level window that is no dialog ends the climb, so it is not counted as part of the
        // dialog that owns it. Controls are climbed through even without the child style.
        if (!(r->style & ws_child) && r->kind != window_kind::control) return nullptr;
    }
    return nullptr;
}

std::vector<record_ptr> children_of(hwnd parent) {
    std::vector<record_ptr> out;
    std::lock_guard lock(registry_lock);
    auto it = registry().find(parent);
    if (it == registry().end()) return out;
    // Keeps the order in which the children were added and skips handles no longer registered. The
    // result is a copy, so the caller can walk it while windows come and go.
    for (hwnd h : it->second->children)
        if (auto c = registry().find(h); c != registry().end()) out.push_back(c->second);
    return out;
}

std::vector<record_ptr> all_windows() {
    std::vector<record_ptr> out;
    std::lock_guard lock(registry_lock);
    for (auto& [h, rec] : registry())
        out.push_back(rec);
    return out;
}

} // namespace plat::detail
