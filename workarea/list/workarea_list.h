// The work-area list "workarea.lst": the catalogue of one work-area folder.
//
// A list is a banner (text ending with a NUL, "WORK AREA LIST" and a version
// tag after its last Ctrl-Z), a 16-bit count width (4, or 2 in old lists),
// the entry count in that width, and the entries: each a signed 16-bit
// length and that many bytes of entry text. An entry text is "[", fields,
// "]"; a field is a presence letter ('M' or 'O'), a label ending with ':',
// the value and the terminator DEL (127).
//
// This unit holds the stored layout, the entry texts and their parsing, the
// whole-list image that writers work on, and the check every opener runs
// (wa_open_checked), which also upgrades lists of older versions.
//
// What must stay true: no reader reads past the bytes it was given whatever
// the lengths and counts say; a list that cannot be read whole is reported
// as corrupt and never rewritten; a published list is never changed in
// place: writers build a new copy and rename it over the old one.
#pragma once
#include "store/well/dd_codec.h"
#include "store/records/field_layout.h"
#include "store/well/well_header.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char wa_field_end = 127; // DEL ends every field
// A "FILENAME:" value holds 12 characters (8.3 names): UTF-8 characters,
// so that a name with letters outside ASCII is kept whole, up to four bytes
// each.
constexpr size_t wa_list_file_width = 12;
constexpr size_t wa_list_file_bytes = 4 * wa_list_file_width;
constexpr const char* wa_list_name = "workarea.lst";

// Version tags, the text after the banner's last Ctrl-Z.
constexpr const char* wa_tag_current = "A2        ";
constexpr const char* wa_tag_a1 = "A1        ";
constexpr const char* wa_tag_a = "A         ";
constexpr const char* wa_tag_oldest = "";

constexpr int wa_banner_limit = 88; // bytes read for a banner, its NUL included
constexpr int wa_entry_max = 32767; // longest entry text

enum wa_entry_kind : int {
    WA_XSEC = 0,
    WA_WELL = 1,
    WA_LOGMODEL = 2,
    WA_TRACEMODEL = 3,
    WA_DICT = 4,
    WA_WAVELET = 5,
    WA_LINE = 6,
    WA_3D = 7,
    WA_PLTMODEL = 8, // written by other applications only
    WA_AVOMODEL = 9,
};
constexpr int wa_kind_count = 10;

// The type label of a kind ("XSECNAME:" ... "AVOMODEL:"), or none.
const char* wa_kind_label(int kind);

// One entry text of the list.
using wa_entry = std::string;

// The parsed head of an entry.
struct wa_entry_head {
    int index = -1;                   // position in the list
    char label[21] = {};              // type label with its ':'
    char name[150] = {};              // first field's value
    char file[wa_list_file_bytes + 1] = {}; // FILENAME value, 12 characters at most
    char type[12] = {};               // TYPE value
    std::vector<ddinfo_entry> fields; // fields after FILENAME (wa_parse_fields)
};

// ---- stored layout ------------------------------------------------------------

// The list as this system writes it. Readers take the banner up to its NUL
// whatever its length, and the rest at offsets from the byte after the NUL.
namespace wa_list_layout {
using layout::field;
using layout::ftype;
inline constexpr int banner_size = 80; // 79 characters and the NUL
inline constexpr field banner{0, banner_size, ftype::text, "banner"};
inline constexpr field count_width{80, 2, ftype::i16, "count width"};
inline constexpr field count{82, 4, ftype::i32, "count"};
inline constexpr int first_entry = 86;
inline constexpr field table[] = {banner, count_width, count};
static_assert(layout::table_fits(table, first_entry));
// After the banner: the width, then the count in that width.
inline constexpr field body_count_width{0, 2, ftype::i16, "count width"};
inline constexpr field body_count32{2, 4, ftype::i32, "count"};
inline constexpr field body_count16{2, 2, ftype::i16, "count"};
} // namespace wa_list_layout

// One entry: its length, then the text (no NUL).
namespace wa_entry_layout {
using layout::field;
using layout::ftype;
inline constexpr field length{0, 2, ftype::i16, "length"};
inline constexpr int text = 2;
} // namespace wa_entry_layout

// The banner text with a version tag (without its NUL).
std::string wa_banner(const char* tag);

// ---- reading entries ----------------------------------------------------------

// Reads one entry at the handle's position into the buffer: 0, or -1 on a
// short read or a negative length.
int _get_entry(int fh, std::string& buffer);
// The same from memory: the cursor moves past the entry; it never passes end.
int _get_entry_buf(const char** cursor, const char* end, std::string& buffer);

// The position just after the next delimiter at or after `pos`, or -1 when
// there is none. With a destination, the text from `pos` up to the delimiter
// (with it when `keep` is set), trimmed of white space.
int wa_scan_field(int pos, std::string_view text, std::string* dest, char delim, bool keep);

// Splits the head of an entry: label, name, TYPE and FILENAME, taken by
// position (label and name, then the next two values).
void wa_parse_entry(std::string_view text, wa_entry_head* head);

// The type label of an entry (after "[" and the presence letter, up to and
// including the first ':'), or empty.
std::string_view wa_entry_label(std::string_view text);
// True when the entry's type label is `label`.
bool wa_entry_is(std::string_view text, const char* label);
// Equality without regard to letter case (ASCII).
bool wa_equal_nocase(std::string_view a, std::string_view b);
// The text without white space at either end.
std::string_view wa_trim(std::string_view text);
// Copies a value into a fixed field, cut to the field (or to `limit`
// characters) and at a NUL, and ends it with a NUL.
template <size_t N>
void wa_copy_cut(char (&dest)[N], std::string_view value, size_t limit = N - 1) {
    size_t n = std::min({value.size(), N - 1, limit, value.find('\0')});
    for (size_t i = 0; i < n; ++i)
        dest[i] = value[i];
    dest[n] = '\0';
}

// ---- building entries -----------------------------------------------------------

// Appends a field: the presence letter, the label, the value cut to `width`
// characters, DEL.
void wa_put_field(std::string& text, bool mandatory, const char* label, std::string_view value,
                  int width);

// Builds an entry text: the kind's label with the name (80 characters at
// most), "TYPE:" (8; " " for kinds 2, 3, 5, 6, 7), "FILENAME:" (12), and for
// wells and cross sections one field per dictionary field of the position
// order (-1 terminated) that has an attribute of its code; each such value
// is cut in the caller's list to the field's width (at most 79) and at its
// first non-printing character.
wa_entry make_dd_wa(int kind, const char* name, const char* type, const char* file,
                    ddinfo_entry* list, const dd_field* fields, const int32_t* order, int count);

// The value after `label` (a plain search) up to its DEL, cut to `limit`.
std::string wa_label_value(std::string_view text, const char* label, size_t limit);
// The entry's "MFILENAME:" value up to its DEL, 12 characters at most.
std::string wa_list_file_value(std::string_view text);
// folder + the entry's "MFILENAME:" value (12 characters at most).
std::string wa_line_filename(const std::vector<wa_entry>& entries, int index, const char* folder);
// The "MWELLNAME:" (well) or "MXSECNAME:" value, 40 characters at most.
std::string wa_line_name(const std::vector<wa_entry>& entries, int index, bool well);

// True for a file name from a list that stays inside the folder it is
// joined to: not empty, no separator, not "." or "..", no drive, no NUL.
bool wa_safe_name(std::string_view name);
// folder + name, or empty when the name is not safe or there is no folder.
std::string wa_item_path(const std::string& folder, std::string_view name);

// ---- whole lists ------------------------------------------------------------------

enum class wa_fault { none, bad_header, bad_size, bad_record };
// "Bad header", "Bad size number", "Bad record".
const char* wa_fault_text(wa_fault fault);

// A list in memory, as writers rebuild it.
struct wa_list_image {
    std::string tag = wa_tag_current;
    int16_t count_width = 4;
    std::vector<wa_entry> entries;
};

// The version tag of a banner text (after its last Ctrl-Z), or false when
// the text is no banner.
bool wa_banner_tag(std::string_view banner, std::string* tag);
// Decodes what follows a banner: width, count and every entry.
wa_fault wa_decode_body(std::string_view bytes, wa_list_image* image);
// Decodes a whole list file.
wa_fault wa_decode_list(std::string_view bytes, wa_list_image* image);
// The bytes of a list. The width is kept, except that a 2-byte count that
// would not hold the number of entries is written in 4 bytes. False when an
// entry is longer than a list can hold.
bool wa_encode_list(const wa_list_image& image, std::string* bytes);

// ---- opening lists ------------------------------------------------------------------

enum wa_open_mode : int { wa_mode_read = 0, wa_mode_exclusive = 1 };

// The list path of a folder: the folder with a trailing separator and
// "workarea.lst".
std::string wa_list_path(const char* folder);

// Reads the banner at the handle's position (up to its NUL, at most 88
// bytes): true and the version tag, the handle just after the NUL.
bool wa_read_banner(int fh, std::string* tag);
// Reads the count width and the count: true, or false for a width other
// than 2 and 4, a negative count or a short read.
bool wa_read_count(int fh, int16_t* width, int32_t* count);

// Checks a list opened at its start and upgrades an old one. Returns the
// handle to use, positioned at the count width (a new one after an upgrade;
// in exclusive mode it holds the exclusive lock), or -1: the list was
// corrupt (handle closed, the user told, nothing on the error stack) or an
// upgrade could not be made (handle closed, the fault on the error stack).
int wa_open_checked(int fh, const char* folder, int mode);

// Shows "Work area list corrupted: %s" and closes the handle.
void wa_report_corrupt(int fh, wa_fault fault);

// Reads everything from the handle's position to the end.
bool wa_read_rest(int fh, std::string* bytes);

// Opens, checks and reads a folder's whole list: false when there is none or
// it is corrupt (the user told, *corrupt set).
bool wa_read_list(const char* folder, wa_list_image* image, bool* corrupt = nullptr);

// ---- the data-dictionary folder ------------------------------------------------------

// [K47] DATA_DICT_PATH, checked and ending with a separator, read once and
// then kept; empty (the fault on the error stack) when it is not usable.
std::string wa_dd_folder();
// Forgets the kept folder (after the settings changed).
void wa_dd_folder_reset();
