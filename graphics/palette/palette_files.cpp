// Reading palette and .btm files into a slot, writing a slot as a palette
// file, and making a slot's logical palette (with the check of whether the
// display can show it). Files are written under a temporary name and
// published by a rename, so that a failed write never destroys the palette
// that was there.
#include "graphics/palette/palette_files.h"

#include "graphics/palette/palette_dialog.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/palette/palette_state.h"
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/temp_names.h"
#include "store/records/byte_order.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Palette file header fields.
enum : size_t { ph_count = 0, ph_description = 4, ph_symbolic = 84 };
// The description fills bytes 4 to 83 of the header and the symbolic name bytes 84 to 167, so
// these sizes must agree with the offsets above.
constexpr size_t description_size = 80, symbolic_size = 84;

void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

// The length of a text in a fixed field: up to its NUL, or the whole field.
size_t field_length(const char* text, size_t size) {
    // A result equal to the field size means that no NUL was found, which the header checks use to
    // reject unterminated text.
    const void* nul = std::memchr(text, 0, size);
    return nul ? size_t(static_cast<const char*>(nul) - text) : size;
}

// The format must hold exactly one %s, for the path. A path too long for the buffer is cut in the
// message.
void fail_path(const char* routine, const char* format, const std::string& path) {
    char text[1200];
    std::snprintf(text, sizeof text, format, path.c_str());
    fail(routine, text);
}

// An open file, closed when it goes.
struct open_file {
    int fh = -1;
    open_file(const std::string& path, int flags) : fh(plat::file_layer().open(path.c_str(), flags)) {}
    ~open_file() {
        if (fh >= 0) plat::file_layer().close(fh);
    }
    // A copy would close the same handle a second time.
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
};

// A short read counts as a failure, so a truncated file is never taken for a complete one.
bool read_exact(int fh, void* buffer, size_t size) {
    return plat::file_layer().read(fh, buffer, size) == long(size);
}

std::string join(const char* folder, const std::string& name) {
    return std::string(folder) + "/" + name;
}

// The colour word of a palette file: red in the lowest byte.
plat::palette_entry colour_from_word(const uint8_t* at) {
    int32_t word;
    swap_from_int(at, &word);
    return {uint8_t(word & 0xFF), uint8_t((word >> 8) & 0xFF), uint8_t((word >> 16) & 0xFF), 0};
}

// The reverse of colour_from_word. The entry's flags are not stored; the top byte is 0.
void colour_to_word(const plat::palette_entry& e, uint8_t* at) {
    const int32_t word = int32_t(e.red) | int32_t(e.green) << 8 | int32_t(e.blue) << 16;
    swap_copy_int(at, &word);
}

// The 256 entries of a slot read from a palette file of n colours: the
// fixed colours, then the file's colours last to first, stretched to 240
// when the file holds fewer.
std::vector<plat::palette_entry> stretched_entries(const std::vector<plat::palette_entry>& file,
                                                   int n) {
    std::vector<plat::palette_entry> entries(256);
    for (int i = 0; i < fixed_colours; ++i) entries[size_t(i)] = palette_entry_of(fixed_colour(i));
    if (n == file_palette_colours) {
        // A full file needs no stretching: its first colour goes to entry 255 and its last, number
        // 239, to entry 16.
        for (int k = 0; k < n; ++k) entries[size_t(255 - k)] = file[size_t(k)];
        return entries;
    }
    entries[255] = file[0];
    // The two end colours are placed on their own, and this spreads the file's colours up to
    // number n - 2 over entries 254 to 17. With n = 120, k = 2 gives 3 * 118 / 238 = 1, so entry
    // 253 takes colour 1; k = 238 gives 118 for entry 17. The index stays below n - 1 as n is
    // under 240.
    for (int k = 1; k <= 238; ++k) entries[size_t(255 - k)] = file[size_t((k + 1) * (n - 2) / 238)];
    entries[16] = file[size_t(n - 1)];
    return entries;
}

// Writes the bytes under a temporary name beside the path and publishes it
// over the path.
bool publish(const std::string& path, const std::vector<uint8_t>& bytes) {
    plat::file_ops& io = plat::file_layer();
    // The temporary file lies in the same folder as the target, so publishing it does not have to
    // move data between volumes.
    const std::string temporary = path + ".new";
    int fh = io.open(temporary.c_str(), plat::f_write | plat::f_create | plat::f_truncate);
    if (fh < 0) return false;
    bool ok = true;
    // Writes in blocks of at most 65534 bytes and stops at the first block that is not written in
    // full.
    for (size_t at = 0; ok && at < bytes.size(); at += 65534) {
        const size_t n = std::min<size_t>(65534, bytes.size() - at);
        ok = io.write(fh, bytes.data() + at, n) == long(n);
    }
    // The close comes first in the condition so that it happens even after a failed write. A
    // failing close also counts, since it can be the first report of data that was not stored.
    ok = io.close(fh) == 0 && ok;
    if (ok && plat::publish_file(temporary, path)) return true;
    // On failure the half-made file goes and the file at the path is left as it was.
    io.remove(temporary.c_str());
    return false;
}

// Disables a dialog button and clears its flag.
void clear_flag(plat::hwnd dialog, int button, int* flag) {
    // Does nothing unless both the dialog and the flag are given, so slots can be loaded with no
    // dialog open.
    if (!dialog || !flag) return;
    plat::enable_window(plat::get_dlg_item(dialog, button), false);
    *flag = 0;
}

// Compares character ranges directly, so the result does not depend on the locale and letters with
// accents do not count.
bool alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can have.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the text is lowered, so the tail must be given in lower case.
bool ends_with_nocase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && lower(text.substr(text.size() - n)) == tail;
}

// The width of the older 8.3 base names, to which fixed fields cut names.
constexpr size_t short_base_width = 8;

// The one file of the folder whose name begins with prefix and ends with
// the extension, case-blind: found, missing, or ambiguous.
palette_lookup find_by_prefix(const std::string& folder, const std::string& prefix,
                              const char* extension, std::string* file) {
    // With an error code the iterator does not throw when the folder cannot be opened; the loop
    // then has nothing to visit and the result is missing.
    std::error_code ec;
    int matches = 0;
    const std::string want = lower(prefix);
    for (const auto& entry : std::filesystem::directory_iterator(plat::resolve_path(folder), ec)) {
        const std::string name = entry.path().filename().string();
        // Subfolders are passed over, as are names with another extension or another beginning.
        if (!entry.is_regular_file(ec) || !ends_with_nocase(name, extension) ||
            lower(name).compare(0, want.size(), want) != 0)
            continue;
        // The first match is kept and the loop goes on counting. With two or more matches the name
        // in *file is just the one met first, so callers must not use it.
        if (++matches == 1) *file = name;
    }
    return matches == 0 ? palette_lookup::missing
                        : matches == 1 ? palette_lookup::found : palette_lookup::ambiguous;
}

typedef int (*slot_reader)(int fh, int slot, std::vector<plat::palette_entry>* entries,
                           const char* routine);

// The common frame of get_palette and get_btm_palette: open, read the
// entries, make the slot's palette and name it.
int read_into_slot(const char* routine, plat::hwnd message_window, plat::hwnd owner,
                   plat::hwnd dialog, const plat::rect* bar, const plat::rect* current,
                   const char* folder, int slot, const char* name, int* loaded,
                   plat::hpalette* palette, int* count, int* apply_pending, int* modified,
                   int report_missing, bool btm) {
    // The dialog, its rectangles and the two flags are not checked here: they may be null when a
    // slot is loaded outside the dialog.
    if (!message_window || !owner || !folder || !name || !loaded || !palette || !count) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    std::string path, base;
    const palette_lookup found = find_palette_file(folder, name, btm, &path, &base);
    open_file file(found == palette_lookup::found ? path : std::string(), plat::f_read);
    // A missing file is silent unless report_missing is set: the result is 0 and no error is
    // recorded, so a caller may go on to try something else.
    if (file.fh < 0) {
        // Several files that a cut name could stand for: none is guessed.
        if (report_missing || found == palette_lookup::ambiguous)
            fail_path(routine, "Unable to open the\n\"%s\"\npalette file.", path);
        return 0;
    }
    std::vector<plat::palette_entry> entries;
    std::string description;
    if (btm) {
        btm_info_header info;
        if (!read_btm_file_header(file.fh, &info)) {
            err_trace(routine, "read_btm_file_header() call failed.");
            return 0;
        }
        // The table follows the header directly, so it must be read after it. Each entry takes 4
        // bytes in the order blue, green, red, unused: bytes 10, 20, 30, 0 become red 30, green
        // 20, blue 10.
        std::vector<uint8_t> table(4 * btm_table_entries);
        if (!read_exact(file.fh, table.data(), table.size())) {
            fail(routine, "Unable to read RGB values from the palette file.");
            return 0;
        }
        entries.resize(btm_table_entries);
        for (int i = 0; i < btm_table_entries; ++i)
            entries[size_t(i)] = {table[size_t(4 * i + 2)], table[size_t(4 * i + 1)],
                                  table[size_t(4 * i)], 0};
        // A .btm palette has its file name for a description. The pointer leads into path and is
        // copied into a string of its own below.
        const char* file_name = get_btm_fname(path.c_str());
        if (!file_name) {
            err_trace(routine, "get_btm_fname() call failed.");
            return 0;
        }
        description = file_name;
    } else {
        palette_file_header header;
        if (!read_palette_file_header(file.fh, &header)) {
            err_trace(routine, "read_palette_file_header() call failed.");
            return 0;
        }
        // The header reader has already limited the count to between 3 and file_palette_colours,
        // so the size is bounded and a damaged count cannot ask for a huge buffer.
        std::vector<uint8_t> words(size_t(4 * header.count));
        if (!read_exact(file.fh, words.data(), words.size())) {
            fail(routine, "Unable to read RGB values from the palette file.");
            return 0;
        }
        std::vector<plat::palette_entry> file_colours(size_t(header.count));
        for (int k = 0; k < header.count; ++k)
            file_colours[size_t(k)] = colour_from_word(words.data() + 4 * k);
        entries = stretched_entries(file_colours, header.count);
        description = header.description;
    }
    // An error still pending from the reading stops the load here, before the slot's palette is
    // replaced.
    if (err_code()) return 0;
    // Everything has been read and checked by now. This call replaces the slot's palette, and
    // *loaded is not set until the names have been stored too.
    if (!create_palette(palette, entries.data(), int(entries.size()), message_window, owner,
                        dialog, bar, current, count, apply_pending)) {
        err_trace(routine, "create_palette() call failed.");
        return 0;
    }
    if (!set_palette_filename(slot, base.c_str())) {
        err_trace(routine, "set_palette_filename() call failed.");
        return 0;
    }
    if (!set_palette_name(slot, description.c_str())) {
        err_trace(routine, "set_palette_name() call failed.");
        return 0;
    }
    // The slot now equals its file, so there is nothing left to save.
    if (dialog && modified) clear_flag(dialog, palette_save_button, modified);
    *loaded = 1;
    return 1;
}

// The number of colours the display shows: the system palette's size on a
// palette device, otherwise 2 to the power of the bits per pixel.
int display_colours(plat::hdc dc) {
    if (plat::get_device_caps(dc, plat::rastercaps) & plat::rc_palette)
        return plat::get_device_caps(dc, plat::sizepalette);
    const int bits = plat::get_device_caps(dc, plat::bitspixel);
    // Shifting by 31 would overflow an int, so deep displays count as INT_MAX. A depth of 8 gives
    // 256 and one of 24 gives 16777216.
    return bits >= 31 ? INT_MAX : 1 << std::max(bits, 0);
}

// Whether the display can show a palette of `entries` entries, with the
// reminder when it barely can or cannot.
void rate_display(plat::hdc dc, plat::hwnd owner, int entries) {
    palette_globals& g = palette_state();
    const int available = display_colours(dc);
    int mode = -1;
    if (available > entries) {
        g.display_ok = 1;
    } else if (available == entries) {
        g.display_ok = 1;
        mode = 0;
    } else {
        // A display already known to be too small is not rated again.
        if (g.display_ok == 0) return;
        g.display_ok = 0;
        mode = 1;
    }
    if (mode < 0 || g.reminder_considered) return;
    // Set before asking whether reminders are wanted, so the question comes up once while this
    // state lasts, even if nothing is shown.
    g.reminder_considered = true;
    // The setting is read first, so the reminder does not appear when it is turned off. An answer
    // of 0 turns it off from then on.
    if (get_colour_reminder() && show_video_reminder(owner, mode, entries) == 0)
        set_colour_reminder(0);
}

} // namespace

// Removes one known extension, case-blind: "Rain.PAL" gives "Rain" and "a.pal.npl" gives "a.pal".
// Other names come back whole, and null gives an empty name.
std::string palette_base_name(const char* name) {
    std::string base = name ? name : "";
    for (const char* extension : {".npl", ".pal", ".btm"})
        if (ends_with_nocase(base, extension)) return base.substr(0, base.size() - 4);
    return base;
}

// Looks for the exact name first, with .npl before .pal, and tries a prefix search only if that
// fails. On success *path is the file and *base its name without extension.
palette_lookup find_palette_file(const char* folder, const std::string& name, bool btm,
                                 std::string* path, std::string* base) {
    const std::vector<const char*> extensions =
        btm ? std::vector<const char*>{".btm"} : std::vector<const char*>{".npl", ".pal"};
    *base = name;
    for (const char* extension : extensions) {
        *path = join(folder, name + extension);
        if (plat::path_exists(*path)) return palette_lookup::found;
    }
    // A name of exactly 8 characters may have been cut. "RAINBOW1" then finds "rainbow12.npl" if
    // no other .npl file begins that way, and *base becomes "rainbow12", so the slot gets the full
    // name.
    if (name.size() == short_base_width) {
        for (const char* extension : extensions) {
            std::string file;
            const palette_lookup found = find_by_prefix(folder, name, extension, &file);
            // The first extension with a match decides. Several .npl candidates therefore end the
            // search as ambiguous, even if a single .pal file would fit.
            if (found == palette_lookup::missing) continue;
            *path = join(folder, found == palette_lookup::found ? file : name + extension);
            if (found == palette_lookup::found) *base = file.substr(0, file.size() - 4);
            return found;
        }
    }
    // The report of a missing file names the last form looked for.
    return palette_lookup::missing;
}

// Reads and checks the header at the current position and leaves the file at the first colour
// word, where the callers read on. *header is not written until the checks have passed.
int read_palette_file_header(int fh, palette_file_header* header) {
    static const char* const routine = "read_palette_file_header";
    uint8_t bytes[palette_header_size];
    if (!header || !read_exact(fh, bytes, sizeof bytes)) {
        fail(routine, "Unable to read from the palette file.");
        return 0;
    }
    int32_t count;
    swap_from_int(bytes + ph_count, &count);
    // stretched_entries relies on this lower limit: it needs a first and a last colour and at
    // least one between them.
    if (count < 3 || count > file_palette_colours) {
        fail(routine, "Invalid number of colours specified in the palette file header.");
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(bytes + ph_description);
    const size_t length = field_length(text, description_size);
    // The text must end within its field: 1 to 79 characters pass, while 80 means that there was
    // no NUL.
    if (length == 0 || length >= description_size) {
        fail(routine, "Improperly formatted palette name found in the palette file header.");
        return 0;
    }
    std::string description(text, length);
    while (!description.empty() && description.back() == ' ') description.pop_back();
    // Text made up of blanks passes the length check but has nothing left after trimming.
    if (description.empty()) {
        fail(routine, "Blank palette name found in the palette file header.");
        return 0;
    }
    *header = palette_file_header{};
    // The symbolic name is not taken over from the file, so that field keeps its default value.
    header->count = count;
    std::snprintf(header->description, sizeof header->description, "%s", description.c_str());
    return 1;
}

namespace {

// Checks a header and lays it out as file bytes. The checks come first, so the buffer is untouched
// if one fails. The limits for count and description match those of the reader, so what is written
// can be read back.
bool header_bytes(const palette_file_header* header, uint8_t* bytes, const char* routine) {
    const size_t description = field_length(header->description, description_size);
    const size_t symbolic = field_length(header->symbolic_name, symbolic_size);
    if (header->count < 3 || header->count > file_palette_colours) {
        fail(routine, "Invalid number of colours detected.");
        return false;
    }
    if (description == 0 || description >= description_size) {
        fail(routine, "Improperly formatted description detected.");
        return false;
    }
    // The field is 84 bytes wide, but just 1 to 3 characters are accepted.
    if (symbolic == 0 || symbolic > 3) {
        fail(routine, "Improperly formatted symbolic name detected.");
        return false;
    }
    // The texts are copied without their NUL, so the zeros set here are what ends them and fills
    // the rest of the fields.
    std::memset(bytes, 0, palette_header_size);
    swap_copy_int(bytes + ph_count, &header->count);
    std::memcpy(bytes + ph_description, header->description, description);
    std::memcpy(bytes + ph_symbolic, header->symbolic_name, symbolic);
    return true;
}

// The whole palette file of these colours (slot order).
bool palette_file_bytes(const char* description, const plat::palette_entry* colours, int count,
                        std::vector<uint8_t>* bytes, const char* routine) {
    palette_file_header header;
    header.count = count;
    std::snprintf(header.description, sizeof header.description, "%s", description);
    std::snprintf(header.symbolic_name, sizeof header.symbolic_name, "QX");
    // Tested on the argument itself, because the copy in the header may already have been cut to
    // fit.
    if (std::strlen(description) >= description_size) {
        fail(routine, "Improperly formatted description detected.");
        return false;
    }
    // A negative count must not reach the size calculation. It yields a buffer for the header
    // alone, and header_bytes then refuses the count.
    bytes->assign(palette_header_size + 4 * size_t(std::max(count, 0)), 0);
    if (!header_bytes(&header, bytes->data(), routine)) return false;
    // Stored last colour first.
    for (int k = 0; k < count; ++k)
        colour_to_word(colours[count - 1 - k], bytes->data() + palette_header_size + 4 * k);
    return true;
}

} // namespace

// Writes just the header, at the file's current position. A header that fails the checks is
// reported before a byte is written.
int write_palette_file_header(const palette_file_header* header, int fh) {
    static const char* const routine = "write_palette_file_header";
    uint8_t bytes[palette_header_size];
    if (!header) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    if (!header_bytes(header, bytes, routine)) return 0;
    if (plat::file_layer().write(fh, bytes, sizeof bytes) != long(sizeof bytes)) {
        fail(routine, "Unable to write to the palette file.");
        return 0;
    }
    return 1;
}

// Loads a .npl or .pal file into a slot, with its palette, file name and description. Returns 1
// and sets *loaded on success; the palette the slot had before is deleted by create_palette.
int get_palette(plat::hwnd message_window, plat::hwnd owner, plat::hwnd dialog,
                const plat::rect* bar, const plat::rect* current, const char* folder, int slot,
                const char* name, int* loaded, plat::hpalette* palette, int* count,
                int* apply_pending, int* modified, int report_missing) {
    return read_into_slot("get_palette", message_window, owner, dialog, bar, current, folder, slot,
                          name, loaded, palette, count, apply_pending, modified, report_missing,
                          false);
}

// Does the same for a .btm file, whose colour table is used as it stands, without reversing or
// stretching, and whose palette is named after the file.
int get_btm_palette(plat::hwnd message_window, plat::hwnd owner, plat::hwnd dialog,
                    const plat::rect* bar, const plat::rect* current, const char* folder, int slot,
                    const char* name, int* loaded, plat::hpalette* palette, int* count,
                    int* apply_pending, int* modified, int report_missing) {
    return read_into_slot("get_btm_palette", message_window, owner, dialog, bar, current, folder,
                          slot, name, loaded, palette, count, apply_pending, modified,
                          report_missing, true);
}

// Makes the logical palette and puts it into the slot, which owns it from then on. entry_count
// includes the fixed colours but *count does not: with 16 fixed colours, 256 entries give a count
// of 240.
int create_palette(plat::hpalette* slot_palette, const plat::palette_entry* entries,
                   int entry_count, plat::hwnd message_window, plat::hwnd owner,
                   plat::hwnd dialog, const plat::rect* bar, const plat::rect* current, int* count,
                   int* apply_pending) {
    static const char* const routine = "create_palette";
    if (!slot_palette || !entries || !message_window || !owner || !count) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    plat::hdc dc = plat::get_dc(owner);
    if (!dc) {
        fail(routine, "Unable to obtain device context for specified window.");
        return 0;
    }
    rate_display(dc, owner, entry_count);
    // Must be worked out before *count is overwritten further down.
    const bool count_changed = entry_count - fixed_colours != *count;
    // The new palette is made before the old one goes, so that a slot whose
    // new palette cannot be made keeps the one it had.
    plat::hpalette made = plat::create_palette(entries, entry_count);
    if (!made) {
        plat::release_dc(owner, dc);
        fail(routine, "CreatePalette() call failed.");
        return 0;
    }
    // Handles copied from the slot earlier are no longer valid after this; users must fetch the
    // palette from the slot again.
    if (*slot_palette) plat::delete_palette(*slot_palette);
    *slot_palette = made;
    *count = entry_count - fixed_colours;
    // A new number of colours, or a change still waiting to be applied, asks for a rescale and
    // settles the pending flag. Otherwise only the colours differ and the lighter message is
    // enough. Without a dialog the second branch is taken even if the count changed.
    if (dialog && apply_pending && (*apply_pending || count_changed)) {
        plat::post_message(message_window, MSG_PALETTE_RESCALE, 0, 0);
        clear_flag(dialog, palette_apply_button, apply_pending);
    } else {
        plat::post_message(message_window, MSG_PALETTE_UPDATED, 0, 0);
    }
    if (dialog && bar && current) {
        plat::invalidate_rect(dialog, bar, false);
        plat::invalidate_rect(dialog, current, false);
    }
    plat::release_dc(owner, dc);
    return 1;
}

// Writes colours given in slot order to a path of the caller's choice, without touching a slot,
// its names or the dialog.
int write_palette_colours(const char* path, const char* description,
                          const plat::palette_entry* colours, int count) {
    static const char* const routine = "write_palette_colours";
    std::vector<uint8_t> bytes;
    if (!path || !description || !colours) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    // The whole file is built in memory first, so unsuitable input is refused before anything is
    // created on disk.
    if (!palette_file_bytes(description, colours, count, &bytes, routine)) return 0;
    if (!publish(path, bytes)) {
        fail_path(routine, "Unable to create the palette file\n\"%s\".", path);
        return 0;
    }
    return 1;
}

// Saves a slot's colours as a .npl file, under the given name or under a new temporary name if
// there is none. The slot takes over the file name and description once the file is in place, and
// the Save button is then disabled.
int write_palette_file(plat::hwnd dialog, const char* folder, int slot, const char* file_name,
                       const char* description, plat::hpalette palette, int count,
                       int* modified) {
    static const char* const routine = "write_palette_file";
    if (!folder || !description || !palette) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    const size_t folder_length = std::strlen(folder);
    if (folder_length < 1 || folder_length > 1023) {
        fail(routine, "Invalid user path detected.");
        return 0;
    }
    std::string path;
    if (!file_name || !*file_name) {
        char* made = nullptr;
        if (!gettempfile(folder, "npl", &made)) {
            err_trace(routine, "gettempfile() call failed.");
            return 0;
        }
        path = made;
        // The name was allocated for the caller, and path holds its own copy by now.
        std::free(made);
    } else {
        const size_t n = std::strlen(file_name);
        if (n < 1 || n >= size_t(palette_file_name_size)) {
            fail(routine, "Invalid palette name detected.");
            return 0;
        }
        path = join(folder, std::string(file_name) + ".npl");
    }
    // The slot keeps the bare name: the folder is cut off at the last separator of either kind,
    // and the rest at its first dot. "maps/rain7.npl" gives "rain7".
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    base.resize(base.find('.') == std::string::npos ? base.size() : base.find('.'));
    const size_t d = std::strlen(description);
    // These are the limits the file header accepts, including room for the closing NUL in its
    // field of 80.
    if (d < 1 || d > 79) {
        fail(routine, "Invalid palette name detected.");
        return 0;
    }
    std::vector<plat::palette_entry> colours(size_t(std::max(count, 0)));
    // The count is tested first, so the palette is not asked to fill an empty buffer. Reading
    // starts after the fixed colours, which are not saved.
    if (count < 1 || plat::get_palette_entries(palette, fixed_colours, count, colours.data()) != count) {
        fail(routine, "Unable to get palette entries.");
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!palette_file_bytes(description, colours.data(), count, &bytes, routine)) {
        err_trace(routine, "write_palette_file_header() call failed.");
        return 0;
    }
    if (!publish(path, bytes)) {
        fail_path(routine, "Unable to create the palette file\n\"%s\".", path);
        return 0;
    }
    // The names change only after the file has been published, so a failed write leaves the slot
    // with its former names.
    if (!set_palette_filename(slot, base.c_str())) {
        err_trace(routine, "set_palette_filename() call failed.");
        return 0;
    }
    if (!set_palette_name(slot, description)) {
        err_trace(routine, "set_palette_name() call failed.");
        return 0;
    }
    if (dialog && modified) clear_flag(dialog, palette_save_button, modified);
    return 1;
}

// Returns the colours of a palette file in slot order, just as many as the file holds and not
// stretched. The caller owns the array and releases it with free. On failure the result is null
// and *count, if given, is 0.
plat::palette_entry* read_palette_colours(const char* path, int* count) {
    if (count) *count = 0;
    if (!path || !count) return nullptr;
    open_file file(path, plat::f_read);
    palette_file_header header;
    if (file.fh < 0 || !read_palette_file_header(file.fh, &header)) return nullptr;
    std::vector<uint8_t> words(size_t(4 * header.count));
    if (!read_exact(file.fh, words.data(), words.size())) return nullptr;
    // Allocated with calloc rather than new, which is why free is the matching release.
    auto* colours = static_cast<plat::palette_entry*>(
        std::calloc(size_t(header.count), sizeof(plat::palette_entry)));
    if (!colours) return nullptr;
    for (int k = 0; k < header.count; ++k)
        colours[header.count - 1 - k] = colour_from_word(words.data() + 4 * k);
    *count = header.count;
    return colours;
}

const char* get_btm_fname(const char* path) {
    if (!path) return nullptr;
    const size_t n = std::strlen(path);
    if (n <= 4 || !ends_with_nocase(path, ".btm") || !alnum(path[n - 5])) return nullptr;
    size_t start = n - 5;
    while (start > 0 && alnum(path[start - 1])) --start;
    return path + start;
}

// Gives the display name of a palette file in memory the caller must free, or null. The kind of
// file is judged by its name: a .btm file yields its file name, another file the description in
// its header.
char* internal_read_palette_name(const char* path) {
    static const char* const routine = "internal_read_palette_name";
    if (!path || !plat::path_exists(path)) {
        fail_path(routine, "Unable to open the palette file:\n\"%s\"\nfor reading.", path ? path : "");
        return nullptr;
    }
    open_file file(path, plat::f_read);
    if (file.fh < 0) {
        fail_path(routine, "Unable to open the\n\"%s\"\npalette file.", path);
        return nullptr;
    }
    std::string name;
    if (const char* btm = get_btm_fname(path)) {
        btm_info_header info;
        // The header is read just to confirm that the file is a bitmap; the name does not come
        // from it.
        if (!read_btm_file_header(file.fh, &info)) {
            char text[1200];
            std::snprintf(text, sizeof text, "Unable to read the header from the\n\"%s\"\nbitmap file.", path);
            // The text is passed as an argument and not as the format, since a path may contain
            // percent signs.
            err_trace(routine, "%s", text);
            return nullptr;
        }
        name = btm;
    } else {
        palette_file_header header;
        if (!read_palette_file_header(file.fh, &header)) {
            char text[1200];
            std::snprintf(text, sizeof text, "Unable to read the header from the\n\"%s\"\npalette file.", path);
            err_trace(routine, "%s", text);
            return nullptr;
        }
        name = header.description;
    }
    // The name must fit a field of palette_name_size with its closing NUL. A longer one gives null
    // without recording an error.
    if (name.size() >= size_t(palette_name_size)) return nullptr;
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (!copy) {
        err_set(routine, ERR_MEMORY, "Unable to allocate memory for the palette name.", nullptr);
        return nullptr;
    }
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}
