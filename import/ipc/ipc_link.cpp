// The inter-process link: slots, joining and leaving, sending, receiving and
// the link's own messages.
//
// What must stay true: nothing that another process controls (a message's
// slot, offset, length or packet number, the write offset in a shared area,
// the size of an area someone else made) is used before it is checked, and a
// message that fails a check is dropped without reading or writing outside
// the area. The own slot's handles stay open from attach to detach, whatever
// messages arrive or are sent meanwhile.
#include "import/ipc/ipc_link.h"

#include "import/ipc/ipc_area.h"
#include "import/ipc/ipc_internal.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "workarea/list/project_mode.h"

#include <cstdlib>
#include <cstring>
#include <span>

namespace {

// The last name is the data-management slot's, which the earlier build lacks.
const char* const area_names[26] = {
    "HVX+Quenlit",        "HVX+Brundle",       "HVX+Cothary",  "HVX+Varlish",  "HVX+BrisvaneSyn",
    "HVX+Morthen",        "HVX+Helvard",       "HVX+Sollimer", "HVX+Gavrick",  "HVX+Tirrow",
    "HVX+Neskey",         "HVX+Wyndrel",       "HVX+Ostrane",  "HVX+Krellin",  "HVX+Zennick",
    "HVX+VozuroRiraduru", "HVX+ImportFenwold", "HVX+Lorvaine", "HVX+Umbrast",  "HVX+Yestrel",
    "HVX+Ibberly",        "HVX+Jostane",       "HVX+Ravelyn",  "HVX+Androvel", "HVX+Pltbrisvane",
    "HVX+Kestrovia",
};

constexpr int androvel_slot = 23;
constexpr int pltbrisvane_slot = 24;

// This process's record of every slot. The number in own survives a detach, so it means something
// only while that slot's record has a window; attached() tests both.
struct link_state {
    ipc_slot slots[ipc_slot_count];
    int own = -1;
};

link_state& link() {
    static link_state state;
    return state;
}

// Callers cast a signed slot to unsigned, so -1 becomes a huge number and one comparison rejects
// both ends of the range.
bool valid_slot(uintptr_t slot) {
    return slot < static_cast<uintptr_t>(ipc_slot_count);
}

// These two slots attach outside project mode, do not start the hub and do not report to it.
bool exempt(int slot) {
    return slot == androvel_slot || slot == pltbrisvane_slot;
}

bool attached() {
    link_state& s = link();
    return s.own >= 0 && s.slots[s.own].window != 0;
}

bool is_own(int slot) {
    return attached() && slot == link().own;
}

// An unmapped record gives an empty span, which ipc_area::put and get refuse by its size.
std::span<uint8_t> area_of(const ipc_slot& rec) {
    return {rec.view, rec.view ? rec.view_size : 0};
}

// Releases a record's handles in the order the link closes them.
int close_record(ipc_slot& rec) {
    // Each handle is cleared only after its own close succeeded. After a failure the record still
    // holds what is left, and another call goes on from there.
    if (rec.mutex) {
        if (!plat::mutex_close(rec.mutex)) return ipc_close_mutex_failed;
        rec.mutex = nullptr;
    }
    if (rec.view) {
        if (!plat::shm_unmap(rec.view, rec.view_size)) return ipc_unmap_failed;
        rec.view = nullptr;
        rec.view_size = 0;
    }
    if (rec.mapping) {
        if (!plat::shm_close(rec.mapping)) return ipc_close_mapping_failed;
        rec.mapping = nullptr;
    }
    // The window is left in the record on purpose: send_plain and ipc_slot_window use it after the
    // slot is closed.
    rec.open = 0;
    return ipc_ok;
}

// Maps a whole area; an area somebody made smaller than ours is unusable.
bool map_area(ipc_slot& rec) {
    size_t size = plat::shm_size(rec.mapping);
    void* view = size >= static_cast<size_t>(ipc_area::size) ? plat::shm_map(rec.mapping) : nullptr;
    if (!view) return false;
    rec.view = static_cast<uint8_t*>(view);
    // The size found is kept, not the size we ask for, because the unmap in close_record needs it.
    rec.view_size = size;
    return true;
}

// Drops whatever an earlier attach of this process still holds.
void release_all() {
    for (ipc_slot& rec : link().slots) {
        // The result is not looked at: the record is reset either way, so an attach starts from
        // empty records.
        close_record(rec);
        rec = ipc_slot{};
    }
}

// The own area at attach: created, mapped, its mutex taken. 1 or -6, -7, -8.
int create_own_area(ipc_slot& own, int slot) {
    own.mapping = plat::shm_create(area_names[slot], ipc_area::size, nullptr);
    if (!own.mapping) return ipc_create_area_failed;
    if (!map_area(own)) {
        plat::shm_close(own.mapping);
        own.mapping = nullptr;
        return ipc_map_area_failed;
    }
    // ipc_attach fills in the header before it releases this mutex, so a writer that waits for it
    // finds the owner and the offset set.
    own.mutex = plat::mutex_create(ipc_mutex_name(slot), true, nullptr);
    if (!own.mutex) {
        plat::shm_unmap(own.view, own.view_size);
        plat::shm_close(own.mapping);
        own = ipc_slot{};
        return ipc_create_mutex_failed;
    }
    return ipc_ok;
}

// A payload through the slot's circular data. The slot is open.
int send_through_area(int slot, unsigned message, int length, const void* payload) {
    ipc_slot& rec = link().slots[slot];
    if (!rec.mutex || !rec.view) return ipc_send_failed; // its owner window had gone
    plat::wait_result w = plat::mutex_wait(rec.mutex);
    // An abandoned mutex is ours as well: its last holder ended without releasing it. A bad offset
    // left behind does no harm, as put starts again at 0 when it lies outside the data.
    if (w != plat::wait_result::acquired && w != plat::wait_result::abandoned) {
        ipc_close_slot(slot);
        return ipc_send_failed;
    }
    int32_t at = ipc_area::put(area_of(rec), payload, length);
    plat::mutex_release(rec.mutex);
    // The message carries the offset and the length: 300 bytes put at 1200 are posted as (1200,
    // 300). The length is at least 1, which tells ipc_receive that this is no packet file.
    if (at >= 0) plat::post_message(rec.window, message, static_cast<uintptr_t>(at), length);
    ipc_close_slot(slot);
    return at >= 0 ? ipc_ok : ipc_send_failed;
}

// A message without payload: to the window the slot's area names.
int send_plain(int slot, unsigned message, uintptr_t wparam, int length) {
    ipc_slot& rec = link().slots[slot];
    // A window already known is used without opening the area. Otherwise opening reads it from the
    // area, and it stays in the record after the close.
    if (!rec.window) {
        int rc = ipc_open_slot(slot);
        if (rc == ipc_not_running) return ipc_ok;
        if (rc != ipc_ok) {
            ipc_error_box(rc);
            return ipc_send_failed;
        }
        ipc_close_slot(slot);
    }
    plat::post_message(rec.window, message, wparam, length);
    return ipc_ok;
}

// Takes our window out of the own area, unless another holder of the slot
// put its own there meanwhile.
void leave_own_area(ipc_slot& own) {
    if (!own.view || !own.mutex) return;
    plat::wait_result w = plat::mutex_wait(own.mutex);
    if (w != plat::wait_result::acquired && w != plat::wait_result::abandoned) return;
    // The comparison and the clearing share one hold of the mutex, so a window written under that
    // mutex cannot slip in between and be wiped.
    if (ipc_area::get_owner(area_of(own)) == own.window) ipc_area::set_owner(area_of(own), 0);
    plat::mutex_release(own.mutex);
}

} // namespace

const char* ipc_area_name(int slot) {
    return valid_slot(static_cast<uintptr_t>(slot)) ? area_names[slot] : nullptr;
}

// The slot must be a valid one; unlike ipc_area_name, this indexes the names directly.
std::string ipc_mutex_name(int slot) {
    return std::string(area_names[slot]) + "Mutex";
}

// The own area is complete before anyone is told, because applications that receive the attach
// message open it to read our window. The hub is started before the broadcast so that it can be
// reached too.
int ipc_attach(plat::hwnd window, int slot) {
    if (!valid_slot(static_cast<uintptr_t>(slot)) || !window) return ipc_create_area_failed;
    if (!exempt(slot) && !wa_is_project_mode(get_project_mode(window))) return ipc_standalone;

    release_all();
    link_state& s = link();
    s.own = slot;
    ipc_slot& own = s.slots[slot];
    own.window = window;
    if (int rc = create_own_area(own, slot); rc != ipc_ok) {
        // The window marks the slot as attached, so a failed attach must clear it.
        own.window = 0;
        return rc;
    }
    ipc_area::set_owner(area_of(own), window);
    ipc_area::set_write_offset(area_of(own), 0);
    plat::mutex_release(own.mutex);

    if (slot != ipc_hub_slot && !exempt(slot) && ipc_start_hub() != ipc_ok) {
        // Detached again: nothing of the own area stays behind.
        close_record(own);
        own = ipc_slot{};
        return ipc_no_folder_or_hub;
    }
    if (ipc_broadcast(ipc_msg_attach, static_cast<uintptr_t>(slot), 0, nullptr) != ipc_ok)
        return ipc_broadcast_failed;
    // The result is not used: the attach stands even if the report does not reach the hub.
    if (!exempt(slot))
        ipc_send(ipc_hub_slot, ipc_msg_report, static_cast<uintptr_t>(slot), 0, nullptr);
    return ipc_ok;
}

int ipc_detach() {
    if (!attached()) return ipc_not_attached;
    link_state& s = link();
    // Sent while still attached, so the broadcast skips our own slot. When it fails, nothing has
    // been closed and the slot stays attached.
    if (ipc_broadcast(ipc_msg_detach, static_cast<uintptr_t>(s.own), 0, nullptr) != ipc_ok)
        return ipc_broadcast_failed;
    // Needs the own view and mutex, so it comes before the loop that closes them.
    leave_own_area(s.slots[s.own]);
    for (ipc_slot& rec : s.slots) {
        int rc = close_record(rec);
        if (rc != ipc_ok) {
            ipc_error_box(rc);
            return ipc_close_failed;
        }
        // Clears the window that close_record keeps; for the own slot this ends the attached
        // state.
        rec = ipc_slot{};
    }
    if constexpr (!earlier_build) ipc_link_close();
    return ipc_ok;
}

// Success does not promise a usable area: when the owner window is gone, the record has neither
// view nor mutex, and send_through_area tests for that.
int ipc_open_slot(int slot) {
    if (!valid_slot(static_cast<uintptr_t>(slot))) return ipc_not_running;
    if (is_own(slot)) return ipc_ok; // our own area is open from attach to detach
    ipc_slot& rec = link().slots[slot];
    // An open slot is closed and opened afresh, so the window always comes from the area as it is
    // now, even after the application there was restarted.
    if (rec.open) {
        int rc = close_record(rec);
        if (rc != ipc_ok) {
            ipc_error_box(rc);
            return ipc_close_failed;
        }
    }
    rec = ipc_slot{};
    rec.mapping = plat::shm_open_existing(area_names[slot]);
    if (!rec.mapping) return ipc_not_running;
    if (!map_area(rec)) {
        plat::shm_close(rec.mapping);
        rec = ipc_slot{};
        return ipc_map_slot_failed;
    }
    rec.mutex = plat::mutex_open(ipc_mutex_name(slot));
    if (!rec.mutex) {
        plat::shm_unmap(rec.view, rec.view_size);
        plat::shm_close(rec.mapping);
        rec = ipc_slot{};
        return ipc_open_mutex_failed;
    }
    rec.window = ipc_area::get_owner(area_of(rec));
    // An area whose owner window is gone: keep only the window.
    if (!plat::is_window(rec.window) && close_record(rec) != ipc_ok) return ipc_close_failed;
    rec.open = 1;
    return ipc_ok;
}

// Our own slot is passed over, so a detach message that names it cannot close the area we receive
// through.
int ipc_close_slot(int slot) {
    if (!valid_slot(static_cast<uintptr_t>(slot)) || is_own(slot)) return ipc_ok;
    return close_record(link().slots[slot]);
}

// Without a payload the message goes straight to the slot's window. Up to 8192 bytes go through
// the area, and 8193 or more through a packet file; in both cases the offset or packet number
// takes the place of the caller's wparam. A slot nobody runs counts as success.
int ipc_send(int slot, unsigned message, uintptr_t wparam, int length, const void* payload) {
    if constexpr (!earlier_build) {
        // This slot is served by the library instead of an area. Messages other than the position
        // are dropped, and the result is success even when nothing is bound, so a broadcast does
        // not fail here.
        if (slot == ipc_kestrovia_slot) {
            if (message == ipc_msg_position) ipc_link_send_pos(payload);
            return ipc_ok;
        }
    }
    if (!valid_slot(static_cast<uintptr_t>(slot))) return ipc_ok;
    if (!payload || length <= 0) return send_plain(slot, message, wparam, length);

    int rc = ipc_open_slot(slot);
    if (rc == ipc_not_running) return ipc_ok;
    if (rc != ipc_ok) {
        ipc_error_box(rc);
        return ipc_send_failed;
    }
    if (length <= ipc_area::payload_max) return send_through_area(slot, message, length, payload);
    int64_t number = ipc_write_packet(payload, length);
    // A length of 0 tells ipc_receive that the other value is a packet number.
    if (number >= 0)
        plat::post_message(link().slots[slot].window, message, static_cast<uintptr_t>(number), 0);
    ipc_close_slot(slot);
    return number >= 0 ? ipc_ok : static_cast<int>(number);
}

// Stops at the first slot that fails, so the slots after it get nothing. A large payload is
// written to a packet file anew for each running slot.
int ipc_broadcast(unsigned message, uintptr_t wparam, int length, const void* payload) {
    int own = attached() ? link().own : -1;
    for (int slot = 0; slot < ipc_slot_count; ++slot) {
        if (slot == own) continue;
        if (ipc_send(slot, message, wparam, length, payload) != ipc_ok) return ipc_broadcast_failed;
    }
    return ipc_ok;
}

// On success the caller owns the buffer; one filled from the area comes from calloc and must be
// released with free. A message of (65520, 20) yields 8 bytes from the end of the data and 12 from
// its start.
int ipc_receive(uintptr_t wparam, intptr_t lparam, char** payload, int* length) {
    if (!payload || !length) return ipc_bad_message;
    *payload = nullptr;
    *length = 0;
    if (lparam == 0) {
        // Packet numbers have 32 bits; cutting a wider value down would name a different packet.
        if (wparam > UINT32_MAX) return ipc_bad_message;
        return ipc_read_packet(payload, length, static_cast<uint32_t>(wparam));
    }
    // Checked before allocating, so a message cannot ask for more than 8192 bytes.
    if (!ipc_area::valid_payload(wparam, lparam) || !attached()) return ipc_bad_message;
    const ipc_slot& own = link().slots[link().own];
    auto* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(lparam), 1));
    if (!buffer) return ipc_no_memory;
    if (!ipc_area::get(area_of(own), wparam, lparam, reinterpret_cast<uint8_t*>(buffer))) {
        std::free(buffer);
        return ipc_bad_message;
    }
    *payload = buffer;
    *length = static_cast<int>(lparam);
    return ipc_ok;
}

int ipc_dispatch(plat::hwnd window, unsigned message, uintptr_t wparam, intptr_t, int command) {
    switch (message) {
    case ipc_msg_attach:
        if (wparam == 0) {
            // The hub announced itself: tell it who we are, while we take part.
            if (attached())
                ipc_send(ipc_hub_slot, ipc_msg_attach, static_cast<uintptr_t>(link().own), 0,
                         nullptr);
        } else if (valid_slot(wparam)) {
            // Opening reads the newcomer's window into its record, so later messages without
            // payload need not open the area.
            ipc_open_slot(static_cast<int>(wparam));
        }
        return 1;
    case ipc_msg_command:
        if (command == -1)
            plat::post_message(window, plat::wm_close, 0, 0);
        else
            plat::post_message(window, plat::wm_command, static_cast<uintptr_t>(command), 0);
        return 1;
    case ipc_msg_detach:
        if (valid_slot(wparam)) ipc_close_slot(static_cast<int>(wparam));
        return 1;
    default:
        return 0;
    }
}

plat::hwnd ipc_slot_window(int slot) {
    if (!valid_slot(static_cast<uintptr_t>(slot))) return 0;
    ipc_slot& rec = link().slots[slot];
    if (!rec.window) {
        int rc = ipc_open_slot(slot);
        if (rc != ipc_ok) {
            ipc_error_box(rc);
            return 0;
        }
        ipc_close_slot(slot);
    }
    return rec.window;
}

int ipc_own_slot() {
    return attached() ? link().own : -1;
}

int ipc_slot_alive(int slot) {
    if (!valid_slot(static_cast<uintptr_t>(slot))) return 0;
    if (is_own(slot)) return 1;
    // A closed slot keeps its window in the record, so a known window is no proof; the platform is
    // asked whether it still exists.
    plat::hwnd w = link().slots[slot].window;
    return w && plat::is_window(w) ? 1 : 0;
}

void ipc_error_box(int code) {
    // Codes from 0 up are no errors and show nothing. Negative codes without a case below, such as
    // a slot that cannot be mapped, show the general text.
    if (code >= 0) return;
    const char* text = "Unknown error";
    switch (code) {
    case ipc_link_load_failed:
        text = "Unable to intialize communication with Kestrovia.";
        break;
    case ipc_packet_write_failed:
        text = "Error occurred while writing a packet\nfile in the IPC directory";
        break;
    case ipc_no_folder_or_hub:
        text = "Unable to find or create IPCPATH=\nin the [GENERAL] section of the\nconfiguration "
               "file.";
        break;
    case ipc_packet_open_failed:
        text = "Error occurred while opening a packet\nfile in the IPC directory";
        break;
    case ipc_packet_read_failed:
        text = "Error occurred while reading a packet\nfile in the IPC directory";
        break;
    case ipc_no_memory:
        text = "Out of memory!";
        break;
    default:
        break;
    }
    plat::message_box(0, text, "Inter-Process Communication", plat::mb_ok);
}
