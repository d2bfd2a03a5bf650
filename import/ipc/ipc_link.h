// The inter-process link of the suite's applications.
//
// Every application has a fixed slot (0 to 25; 0 to 24 in the earlier
// build, which has no data-management slot). An attached application owns
// a named shared area of its slot (its window handle, a write offset and a
// circular data part) with a named mutex beside it, and is found by the
// others through the area's name. Applications notify each other with posted
// window messages; a message's payload of up to 8192 bytes travels through
// the receiver's circular data, a larger one through a packet file in the
// IPC folder. The hub application (slot 0) is started by the first
// application that attaches.
//
// The import dialog takes part as slot 16: ipc_attach(dialog, 16) when it
// opens, ipc_dispatch(...) first in its window procedure for every message,
// and ipc_detach() after each save attempt and when it closes.
//
// Process-wide state, used from the user-interface thread only. Every
// routine returns 1 or one of the negative codes below.
#pragma once
#include "platform/types.h"
#include "store/base/build_variant.h"

#include <cstddef>
#include <cstdint>

constexpr int ipc_slot_count = earlier_build ? 25 : 26;
constexpr int ipc_hub_slot = 0;
constexpr int ipc_fenwold_slot = 16;
constexpr int ipc_kestrovia_slot = 25;
constexpr int ipc_path_size = 1024;

// Messages of the link (always posted).
enum : unsigned {
    ipc_msg_attach = 0x8000 + 100,   // wParam: the slot that joined (0: the hub)
    ipc_msg_command = 0x8000 + 101,  // close or command request
    ipc_msg_detach = 0x8000 + 102,   // wParam: the slot that left
    ipc_msg_report = 0x8000 + 110,   // attach report to the hub; wParam: the slot
    ipc_msg_position = 0x8000 + 119, // handed to the data-management link's library
};

// Return codes.
enum : int {
    ipc_ok = 1,
    ipc_no_memory = -1,
    ipc_packet_read_failed = -2,
    ipc_packet_open_failed = -3,
    ipc_no_folder_or_hub = -4,
    ipc_packet_write_failed = -5,
    ipc_create_area_failed = -6,
    ipc_map_area_failed = -7,
    ipc_create_mutex_failed = -8,
    ipc_broadcast_failed = -10,
    ipc_close_failed = -11,
    ipc_not_running = -12,
    ipc_map_slot_failed = -13,
    ipc_open_mutex_failed = -14,
    ipc_close_mutex_failed = -15,
    ipc_unmap_failed = -16,
    ipc_close_mapping_failed = -17,
    ipc_send_failed = -18,
    ipc_no_path = -19,
    ipc_standalone = -20,
    ipc_not_attached = -21,
    ipc_link_load_failed = -22,
    // A received message that does not describe a payload of the area or a
    // packet of ours (a wrong offset, length or number): dropped.
    ipc_bad_message = -23,
};

// ---- joining and leaving -------------------------------------------------

// Joins the link as `slot` with `window` as its owner window: 1, or -4, -6,
// -7, -8, -10, -20 (not in project mode; nothing changes).
int ipc_attach(plat::hwnd window, int slot);
// Leaves the link: 1, or -10, -11, or -21 when not attached (so a second
// call is harmless).
int ipc_detach();

// ---- slots ---------------------------------------------------------------

// Opens another slot's area and mutex and learns its owner window: 1, or
// -11 to -14 (-12: its application is not running).
int ipc_open_slot(int slot);
// Closes this process's handles of a slot (the window stays known): 1, or
// -15 to -17.
int ipc_close_slot(int slot);
// The owner window of a slot (none when it is not running), the own slot
// (-1 when not attached), and whether a slot's application lives (1 or 0).
plat::hwnd ipc_slot_window(int slot);
int ipc_own_slot();
int ipc_slot_alive(int slot);

// ---- messages ------------------------------------------------------------

// Posts a message to a slot, with the payload when one is given (then the
// caller's wParam is not used). 1 also when the slot's application is not
// running; else a negative code.
int ipc_send(int slot, unsigned message, uintptr_t wparam, int length, const void* payload);
// ipc_send to every slot but the own: 1, or -10 at the first failure.
int ipc_broadcast(unsigned message, uintptr_t wparam, int length, const void* payload);
// Fetches the payload of a received message into a new zero-filled buffer
// (malloc; the caller frees it): 1, or -1 to -4, or -23 when the message
// does not describe a payload.
int ipc_receive(uintptr_t wparam, intptr_t lparam, char** payload, int* length);
// Handles the link's own messages in the receiver's window procedure: 1
// when the message was an attach, command or detach message (the procedure
// then returns 0), else 0. `command` is posted as WM_COMMAND on a close
// request; -1 posts WM_CLOSE instead.
int ipc_dispatch(plat::hwnd window, unsigned message, uintptr_t wparam, intptr_t lparam,
                 int command);

// ---- packets and the IPC folder -----------------------------------------

// The IPC folder, ending in '/', into a buffer of ipc_path_size bytes: 1,
// or -19 when no folder is configured.
int ipc_get_path(char* folder);
// Writes a packet file: its number, or a negative code.
int64_t ipc_write_packet(const void* payload, int length);
// Reads packet `number` into a new buffer (malloc; the caller frees it)
// and deletes the file: 1 or a negative code.
int ipc_read_packet(char** payload, int* length, uint32_t number);
// A new packet file name (buffer of ipc_path_size): its number, or -4.
int64_t ipc_new_packet_name(char* name);
// The file name of packet `number`: 1, or -4.
int ipc_packet_path(char* name, uint32_t number);
// Deletes every packet file: 1, 0 when there was none, -4 without a folder.
int ipc_purge_packets();
// A name "folder/<hex>.<extension>" of no existing file (buffer of
// ipc_path_size), numbered from the current time; returns the number.
uint32_t ipc_unique_file(const char* folder, const char* extension, char* name);
// "%08X" of the number into text (9 bytes); returns text.
char* ipc_hex8(uint32_t number, char* text);
// The number that the first eight characters of a packet file name give
// (any case), or 0.
uint32_t ipc_parse_hex8(const char* name);

// Reads a packet file by its path (no deletion): 1, -1, -2 or -3. The
// length field is checked against the file's size.
int ipc_read_packet_file(const char* path, char** payload, int* length);

// ---- the data-management link --------------------------------------------

// The link library's calls, found by name in the library "Brackwater".
using kestrovia_init_fn = int (*)(uint32_t window, const char* area_name);
using kestrovia_send_pos_fn = int (*)(const void* record);
using kestrovia_close_fn = void (*)();
using kestrovia_info_fn = int (*)(char* text1, char* text2); // two buffers of 256 bytes
constexpr int kestrovia_text_size = 256;

// Loads the library and its calls once per process (later calls do
// nothing): 1 when the library loaded, else 0 after the -22 message.
int ipc_link_bind();
// Binds, then starts the link once: initKestrovia(own window, own area name).
void ipc_link_start();
int ipc_link_ready();
int ipc_link_info(char* text1, char* text2);
int ipc_link_send_pos(const void* record);

// ---- messages to the user and small helpers ------------------------------

// Shows the message of a negative code (nothing for 0 or more).
void ipc_error_box(int code);
// Every '\' becomes '/' and a '/' is appended when the last character is
// not one (buffer of ipc_path_size).
void ipc_norm_folder(char* folder);
// Replaces the text by itself in double quotes (buffer of ipc_path_size).
void ipc_quote(char* text);

// The area name of a slot ("HVX+ImportFenwold" for 16), none out of range.
const char* ipc_area_name(int slot);
