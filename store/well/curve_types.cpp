// Reading `crvtype.prm`: the header and its version, the count, the entries
// through one layout table shared with the writer, the built-in kinds, and
// the lookups.
//
// Every count the file holds is checked against the bytes it has left before
// anything is allocated or read, and the one in-place upgrade of the maker
// line is made only where it leaves the version text and the end of the
// header where they are.
#include "store/well/curve_types.h"

#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/random15.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char reader_name[] = "get_curves_hf";
constexpr char ctrl_z = 26;
// Padded with blanks to exactly 54 bytes, because the upgrade lays it over the start of a stored
// header whose length must not change. The terminating NUL is not part of that size.
constexpr char maker_line[] = "[DEF_CRV]\r\nHolmvetric, a Division of Brenmoor         ";
constexpr int maker_line_size = 54;
// Stored entries with this code are left out of the list, like those flagged crv_a_dropped. The
// test is not applied to the first five entries of a version 4 file.
constexpr int code_dropped = 5007;

// ---------------------------------------------------------------- layout

enum class kind { bytes, i32, f32, f64 };

// One run of equal values, described once for both directions: encode_entry and decode_entry walk
// the same table, so a row added there is written and read alike. offset is a place in the stored
// entry, member a place in crvtype_entry.
struct slot {
    int offset;
    int count; // values of the type, or bytes
    kind type;
    size_t member;
    int since; // first file version that holds it
};

#define FW_SLOT(off, count, type, m, since)                                                        \
    { off, count, kind::type, offsetof(crvtype_entry, m), since }

// The ints from offset 317 on start at odd bytes, so values are copied one by one through
// copy_value and not accessed in place. Apart from the flag words, bytes that no row covers, such
// as 212 to 239 and 256 to 303, are written as zero and ignored on reading.
constexpr slot entry_slots[] = {
    FW_SLOT(0, crvtype_name_size, bytes, name, 1),
    FW_SLOT(48, 1, i32, code, 1),
    FW_SLOT(52, 4, i32, display, 1),
    FW_SLOT(68, crvtype_units_size, bytes, metric_units, 1),
    FW_SLOT(80, 6, f64, metric_values, 1),
    FW_SLOT(128, crvtype_units_size, bytes, english_units, 1),
    FW_SLOT(140, 6, f64, english_values, 1),
    FW_SLOT(188, 2, f32, floats, 2),
    FW_SLOT(196, 4, i32, display_block1, 2), // then 28 bytes not read
    FW_SLOT(240, 4, i32, display_block2, 2),
    FW_SLOT(304, 13, bytes, mnemonic, 2),
    FW_SLOT(317, 1, i32, attribute1, 3),
    FW_SLOT(321, 1, i32, attribute2, 3),
    FW_SLOT(325, 1, i32, extra1, 4),
    FW_SLOT(329, 1, i32, extra2, 4),
};
// The flag words stay out of the table because they are four bytes in the file but 16 bits in
// memory, and are masked both ways.
constexpr int flags_a_offset = 40;
constexpr int flags_b_offset = 44;

#undef FW_SLOT

int width_of(kind k) {
    switch (k) {
    case kind::i32:
    case kind::f32:
        return 4;
    case kind::f64:
        return 8;
    default:
        return 1;
    }
}

// Destination first. The same call serves both directions, as the swap between file order and
// memory order is its own inverse.
void copy_value(kind k, void* dest, const void* src) {
    switch (k) {
    case kind::i32:
        swap_copy_int(dest, src);
        break;
    case kind::f32:
        swap_copy_float(dest, src);
        break;
    case kind::f64:
        swap_copy_double(dest, src);
        break;
    default:
        std::memcpy(dest, src, 1);
        break;
    }
}

// Only version 1 has the short entry. Versions 2 and 3 already take the full size, with room for
// fields they do not hold yet.
int entry_size(int version) {
    return version == 1 ? crvtype_old_entry_size : crvtype_entry_size;
}

void encode_entry(const crvtype_entry& e, int version, unsigned char* raw) {
    // Gaps between fields, and fields newer than the version, go out as zero; the caller also
    // reuses one buffer for every entry, so nothing of the previous one may remain.
    std::memset(raw, 0, static_cast<size_t>(entry_size(version)));
    const auto* base = reinterpret_cast<const unsigned char*>(&e);
    for (const slot& s : entry_slots) {
        if (s.since > version) continue;
        int w = width_of(s.type);
        for (int i = 0; i < s.count; ++i)
            copy_value(s.type, raw + s.offset + i * w, base + s.member + i * w);
    }
    // Bits outside the masks are memory-only and are not stored.
    int32_t a = e.flags_a & crv_a_mask, b = e.flags_b & crv_b_mask;
    swap_copy_int(raw + flags_a_offset, &a);
    swap_copy_int(raw + flags_b_offset, &b);
}

// The stored fields of the version; the texts always end with a NUL.
void decode_entry(const unsigned char* raw, int version, crvtype_entry* e) {
    // Fields the version does not hold stay zero here; fill_missing supplies their defaults
    // afterwards, so it has to run after this.
    std::memset(e, 0, sizeof *e);
    auto* base = reinterpret_cast<unsigned char*>(e);
    for (const slot& s : entry_slots) {
        if (s.since > version) continue;
        int w = width_of(s.type);
        for (int i = 0; i < s.count; ++i)
            copy_value(s.type, base + s.member + i * w, raw + s.offset + i * w);
    }
    int32_t a, b;
    swap_copy_int(&a, raw + flags_a_offset);
    swap_copy_int(&b, raw + flags_b_offset);
    e->flags_a = static_cast<uint16_t>(a & crv_a_mask);
    e->flags_b = static_cast<uint16_t>(b & crv_b_mask);
    // A stored name may fill its whole field, so its last byte is given up for the NUL.
    e->name[crvtype_name_size - 1] = '\0';
    e->mnemonic[crvtype_mnemonic_limit] = '\0';
}

// ---------------------------------------------------------------- built-ins

struct builtin {
    const char* name;
    const char* mnemonic;
    int32_t code;
    float first;
};

// The order matters: the first five stored entries of a version 4 file are matched to rows 0 to 4
// by position, and rows 5 and 6 are then added after them.
constexpr builtin builtins[crvtype_builtin_count] = {
    {"SYN. TRACES", "SYNTH", 5002, 1.0f}, {"REFL. COEF.", "REFL COEF", 5003, 1.0f},
    {"WAVELET", "WAVELET", 5004, 1.0f},   {"SEISMIC TR.", "FIELD T", 5005, 2.0f},
    {"AC. IMP.", "ACC IMP", 5008, 2.0f},  {"PRE-STACK", "PRE STACK", 5035, 2.0f},
    {"VORTANELS", "VORTA T", 5036, 2.0f},
};

void set_blocks(crvtype_entry& e, int32_t first_two) {
    const int32_t block[4] = {first_two, first_two, 1, 4};
    std::memcpy(e.display_block1, block, sizeof block);
    std::memcpy(e.display_block2, block, sizeof block);
}

// Versions 1 and 2 carry no attributes; the oldest carries no floats, display
// blocks or mnemonic either.
void fill_missing(crvtype_entry& e, int version) {
    // These defaults overwrite whatever decoding left, so the tests must name just the versions
    // whose files lack the fields.
    if (version <= 2) {
        e.attribute1 = e.attribute2 = 2;
    } else if (version == 3) {
        e.extra1 = e.extra2 = 1;
    }
    if (version == 1) {
        e.floats[0] = 2.0f;
        e.floats[1] = 0.25f;
        set_blocks(e, 1);
    }
}

// ---------------------------------------------------------------- reading

// Reads exactly `size` bytes or fails.
bool read_exact(int fh, void* buffer, int64_t size) {
    // A short read counts as a failure, so a truncated file cannot leave part of the buffer
    // unfilled.
    return bigread(fh, buffer, static_cast<long>(size)) == size;
}

// The header text (without its NUL); none when no NUL comes within the
// header's limit.
std::optional<std::string> read_header(int fh) {
    std::string header;
    char c;
    // Read byte by byte so that the position ends just behind the NUL, where the count marker
    // begins. The NUL must be among the first crvtype_header_limit bytes.
    while (header.size() < crvtype_header_limit) {
        if (plat::file_layer().read(fh, &c, 1) != 1) return std::nullopt;
        if (c == '\0') return header;
        header += c;
    }
    return std::nullopt;
}

// Takes the text behind the last Ctrl-Z and ignores trailing white space, so "A2" followed by a
// line end is still version 4. The tags in put_curvelist are the inverse of this mapping and must
// change with it.
int version_of(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty()) return 1;
    if (text == "A1") return 3;
    if (text == "A2") return 4;
    if (text == "A3") return 5;
    return 2; // "A" and any other text
}

// The word, in any letter case, marks a header that is due for the maker line upgrade.
bool contains_geophysical(const std::string& header) {
    std::string upper(header);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("GEOPHYSICAL") != std::string::npos;
}

// Where the upgrade writes: the reading handle itself, or a handle opened
// for writing only when the first write is due.
class rewriter {
  public:
    rewriter(int read_fh, const char* path) : read_fh_(read_fh), path_(path) {}
    ~rewriter() {
        if (own_fh_ >= 0) plat::file_layer().close(own_fh_);
    }
    // A copy would close the same handle a second time.
    rewriter(const rewriter&) = delete;
    rewriter& operator=(const rewriter&) = delete;

    // Writes at an offset and leaves the reading position as it was.
    bool write_at(int64_t offset, const void* bytes, int size) {
        int fh = handle();
        if (fh < 0) return false;
        plat::file_ops& io = plat::file_layer();
        // Only a shared handle needs its position kept: the caller goes on reading the marker and
        // count from there. A separate handle has a position of its own.
        int64_t keep = fh == read_fh_ ? io.seek(read_fh_, 0, plat::seek_cur) : 0;
        bool ok = io.seek(fh, offset, plat::seek_set) == offset &&
                  io.write(fh, bytes, static_cast<size_t>(size)) == size;
        if (fh == read_fh_) io.seek(read_fh_, keep, plat::seek_set);
        return ok;
    }

  private:
    int handle() {
        // Without a path, as from get_curves_hf, writes go through the caller's handle and fail if
        // it was opened for reading only.
        if (!path_) return read_fh_;
        // A failed open is remembered, so later writes give up at once instead of trying again for
        // every entry.
        if (own_fh_ < 0 && !tried_) {
            tried_ = true;
            own_fh_ = plat::file_layer().open(path_, plat::f_readwrite);
        }
        return own_fh_;
    }

    int read_fh_;
    const char* path_;
    int own_fh_ = -1;
    bool tried_ = false;
};

// Puts the fault on the stack and returns the reader's failure value, so that a check can refuse
// in one statement.
int refuse(int code) {
    err_set(reader_name, code, nullptr, nullptr);
    return 0;
}

// Rewrites a stored entry's name field as its name followed by NUL bytes.
void rewrite_name(rewriter& out, int64_t at, const crvtype_entry& e) {
    // Bytes behind the first NUL of the stored name are cleared as well: "GR", NUL, "xyz" becomes
    // "GR" and NULs to the end of the field. A failed write is not reported and does not stop the
    // reading.
    char field[crvtype_name_size] = {};
    std::memcpy(field, e.name, strnlen(e.name, crvtype_name_size));
    out.write_at(at, field, crvtype_name_size);
}

// Returns 1 with a malloc-family array the caller releases through crvtype_list_free, or 0 with a
// fault set. The list is emptied first, so each refusal leaves it empty.
int read_list(int fh, crvtype_list* list, const char* path) {
    list->entries = nullptr;
    list->count = 0;
    plat::file_ops& io = plat::file_layer();
    if (io.seek(fh, 0, plat::seek_set) != 0) return refuse(ERR_READ);
    std::optional<std::string> header = read_header(fh);
    // The last Ctrl-Z counts, so an earlier one in the header text does no harm. A header without
    // one is refused.
    size_t z = header ? header->rfind(ctrl_z) : std::string::npos;
    if (z == std::string::npos) return refuse(ERR_OPEN);
    int version = version_of(std::string_view(*header).substr(z + 1));

    rewriter out(fh, path);
    // The new maker line must leave the version text and the header's end
    // where they are, or the file would read as another version.
    bool rewrite = contains_geophysical(*header) && z >= maker_line_size &&
                   out.write_at(0, maker_line, maker_line_size);

    int16_t marker;
    int32_t count;
    if (read_short(fh, &marker)) return refuse(ERR_READ);
    // The marker gives the width of the count in bytes: 2 for a 16-bit count, anything else is
    // read as 32-bit. put_curvelist writes 4.
    if (marker == 2) {
        int16_t short_count;
        if (read_short(fh, &short_count)) return refuse(ERR_READ);
        count = short_count;
    } else if (read_int(fh, &count)) {
        return refuse(ERR_READ);
    }

    // Measures the bytes left behind the count, then returns to the first entry; start is also the
    // base for the offsets of the name rewrites.
    int64_t start = io.seek(fh, 0, plat::seek_cur);
    int64_t end = io.seek(fh, 0, plat::seek_end);
    if (start < 0 || end < start || io.seek(fh, start, plat::seek_set) != start)
        return refuse(ERR_READ);
    const int size = entry_size(version);
    // Dividing the bytes left avoids the overflow that count times size could cause. Version 4
    // needs at least five entries because the first five are taken unconditionally.
    if (count < 0 || (version == 4 && count < 5) || count > (end - start) / size)
        return refuse(ERR_OPEN);

    // Room for the most entries the steps below can add. Version 1 puts 7 built-ins before the
    // stored ones, or 7 and the sonic entry when there are none, hence 8. Version 4 merges five
    // stored entries into built-ins and adds two: a count of 12 gives 5 + 2 + 7 = 14. Change this
    // together with those steps, or they write past the array.
    int64_t total = version == 1 ? (count == 0 ? 8 : 7 + count) : version == 4 ? count + 2 : count;
    if (total <= 0) {
        err_set(reader_name, ERR_MEMORY, header->c_str(), nullptr);
        return 0;
    }
    std::vector<unsigned char> raw(static_cast<size_t>(count) * static_cast<size_t>(size));
    if (!read_exact(fh, raw.data(), static_cast<int64_t>(raw.size()))) return refuse(ERR_READ);
    // Allocated the C way because crvtype_list_free releases it with free and the shrinking below
    // uses realloc. It comes after the read, so a failed read has nothing to release.
    auto* entries =
        static_cast<crvtype_entry*>(std::calloc(static_cast<size_t>(total), sizeof(crvtype_entry)));
    if (!entries) return refuse(ERR_MEMORY);

    int n = 0;
    int first_stored = 0;
    if (version == 1) {
        for (int i = 0; i < crvtype_builtin_count; ++i)
            entries[n++] = crvtype_builtin(i);
        if (count == 0) entries[n++] = crvtype_sonic();
    } else if (version == 4) {
        // The first five stored entries carry the data of the first five
        // built-ins under the built-ins' names.
        for (int i = 0; i < 5; ++i) {
            crvtype_entry e;
            decode_entry(&raw[static_cast<size_t>(i) * size], version, &e);
            // Must come before the built-in name is put in, so that the file keeps the name it
            // stored.
            if (rewrite) rewrite_name(out, start + static_cast<int64_t>(i) * size, e);
            std::snprintf(e.name, sizeof e.name, "%s", builtins[i].name);
            // Only the second and fifth entries, REFL. COEF. and AC. IMP., get 2 in place of a
            // zero attribute; the others keep their zero.
            if ((i == 1 || i == 4) && e.attribute1 == 0) e.attribute1 = 2;
            if ((i == 1 || i == 4) && e.attribute2 == 0) e.attribute2 = 2;
            entries[n++] = e;
        }
        entries[n++] = crvtype_builtin(5);
        entries[n++] = crvtype_builtin(6);
        first_stored = 5;
    }
    for (int i = first_stored; i < count; ++i) {
        crvtype_entry e;
        decode_entry(&raw[static_cast<size_t>(i) * size], version, &e);
        // Done before the dropping test, so names of dropped entries are cleaned in the file too.
        if (rewrite) rewrite_name(out, start + static_cast<int64_t>(i) * size, e);
        if ((e.flags_a & crv_a_dropped) || e.code == code_dropped) continue;
        fill_missing(e, version);
        // Compared with the n entries taken so far, built-ins included, so each new mnemonic
        // differs from all before it.
        if (version == 1) make_crvtype_mnemonic(entries, n, e.name, e.mnemonic);
        entries[n++] = e;
    }
    // Reached when every stored entry was dropped; an empty list is reported as a failure, not
    // returned.
    if (n == 0) {
        std::free(entries);
        err_set(reader_name, ERR_MEMORY, header->c_str(), nullptr);
        return 0;
    }
    // If the shrinking fails, the larger block is still valid and is kept.
    if (n < total) {
        if (auto* shrunk =
                static_cast<crvtype_entry*>(std::realloc(entries, sizeof(crvtype_entry) * n)))
            entries = shrunk;
    }
    list->entries = entries;
    list->count = n;
    return 1;
}

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// An index out of range gives an all-zero entry, without a fault.
crvtype_entry crvtype_builtin(int index) {
    crvtype_entry e{};
    if (index < 0 || index >= crvtype_builtin_count) return e;
    const builtin& b = builtins[index];
    std::snprintf(e.name, sizeof e.name, "%s", b.name);
    std::snprintf(e.mnemonic, sizeof e.mnemonic, "%s", b.mnemonic);
    e.code = b.code;
    e.flags_b = crv_b_linear;
    e.floats[0] = b.first;
    e.floats[1] = 0.25f;
    e.display[3] = 1;
    // Of the seven built-ins only 5008, AC. IMP., is outside this group and gets blocks that start
    // with 1.
    bool seismic = (b.code >= 5002 && b.code <= 5005) || b.code == 5035 || b.code == 5036;
    set_blocks(e, seismic ? 0 : 1);
    std::snprintf(e.metric_units, sizeof e.metric_units, "meters/sec");
    std::snprintf(e.english_units, sizeof e.english_units, "feet/sec");
    const double metric[6] = {0.3048, -10000.0, 100.0, 0.0, 3.0, 0.0};
    const double english[6] = {1.0, -10000.0, 100.0, 0.0, 3.0, 0.0};
    std::memcpy(e.metric_values, metric, sizeof metric);
    std::memcpy(e.english_values, english, sizeof english);
    return e;
}

// The single curve type supplied after the built-ins when a version 1 file stores no entries.
crvtype_entry crvtype_sonic() {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "SONIC");
    std::snprintf(e.mnemonic, sizeof e.mnemonic, "SONIC");
    e.code = 5500;
    e.flags_a = crv_a_primary;
    e.flags_b = crv_b_linear | (1u << 1);
    e.floats[0] = 2.0f;
    e.floats[1] = 0.25f;
    const int32_t display[4] = {255, 16711680, 0, 1};
    std::memcpy(e.display, display, sizeof display);
    set_blocks(e, 1);
    std::snprintf(e.metric_units, sizeof e.metric_units, "usec/m");
    std::snprintf(e.english_units, sizeof e.english_units, "usec/ft");
    const double metric[6] = {1000.0, 60.0, 100.0, 500.0, 0.3048, 0.3048};
    const double english[6] = {500.0, 25.0, 40.0, 140.0, 3.28084, 1.0};
    std::memcpy(e.metric_values, metric, sizeof metric);
    std::memcpy(e.english_values, english, sizeof english);
    e.extra1 = e.extra2 = 1;
    return e;
}

int get_curvelist(const char* folder, crvtype_list* list) {
    list->entries = nullptr;
    list->count = 0;
    std::string path = folder ? folder : "";
    // A missing or empty folder leaves the bare file name, which is looked up relative to the
    // current directory.
    if (!path.empty() && !plat::is_separator(path.back())) path += '/';
    path += "crvtype.prm";
    if (path.size() > crvtype_path_limit) {
        err_set("get_curvelist", ERR_OPEN, path.c_str(), nullptr);
        return 0;
    }
    // Opened for reading only, so a write-protected file can still be read; the upgrade opens its
    // own handle by path if it needs one.
    int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    if (fh < 0) {
        err_set("get_curvelist", ERR_OPEN, path.c_str(), nullptr);
        return 0;
    }
    int ok = read_list(fh, list, path.c_str());
    plat::file_layer().close(fh);
    // read_list has already set the fault; this adds which file it concerns.
    if (!ok) err_trace("get_curvelist", "%s", path.c_str());
    return ok;
}

// The handle stays the caller's to close. Reading starts at the beginning of the file wherever the
// handle stood.
int get_curves_hf(int fh, crvtype_list* list) {
    return read_list(fh, list, nullptr);
}

void crvtype_list_free(crvtype_list* list) {
    if (!list) return;
    std::free(list->entries);
    // Cleared so that a second call does nothing and lookups on the freed list find no entries.
    list->entries = nullptr;
    list->count = 0;
}

// Codes of derived curves are first reduced to their base code, so 15500 finds the entry of 5500.
// The first match wins. The pointer leads into the list and ends with it.
const crvtype_entry* find_curve_type(const crvtype_list* list, int code) {
    if (!list || !list->entries || list->count <= 0) return nullptr;
    int base = crvtype_base_code(list, code);
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i].code == base) return &list->entries[i];
    return nullptr;
}

// Reduces a curve code to the one its type is listed under: 10001 to 20000 lose 10000, and codes
// above 20000 map to the first entry with the companion flags. 30000 stands for itself and must be
// tested before that range. Lower codes are unchanged, and a negative result becomes 0.
int crvtype_base_code(const crvtype_list* list, int code) {
    int base = code;
    if (code == 30000)
        base = 30000;
    else if (code > 20000)
        base = find_curve_type_by_flags(crv_a_companion, list);
    else if (code >= 10001)
        base = code - 10000;
    return base < 0 ? 0 : base;
}

// The bits under crv_a_match must be equal, set and clear alike; other bits are ignored. Returns 0
// when nothing matches, also for a missing list.
int find_curve_type_by_flags(int pattern, const crvtype_list* list) {
    if (!list || !list->entries) return 0;
    for (int i = 0; i < list->count; ++i)
        if ((list->entries[i].flags_a & crv_a_match) == (pattern & crv_a_match))
            return list->entries[i].code;
    return 0;
}

// Blanks around either name and letter case do not count, so " sonic " finds SONIC. A text of
// blanks alone finds nothing.
const crvtype_entry* find_curve_type_by_name(const crvtype_list* list, const char* text) {
    if (!list || !list->entries || !text) return nullptr;
    std::string_view wanted = trimmed(text);
    if (wanted.empty()) return nullptr;
    for (int i = 0; i < list->count; ++i) {
        const crvtype_entry& e = list->entries[i];
        if (same_ignoring_case(
                trimmed(std::string_view(e.name, strnlen(e.name, crvtype_name_size))), wanted))
            return &e;
    }
    return nullptr;
}

// Tries candidates until one differs from the mnemonics of all count entries: the first five
// characters of the name, then longer pieces of it, then a varying last character, and finally
// random ones. mnemonic needs room for crvtype_mnemonic_limit + 1 bytes.
void make_crvtype_mnemonic(const crvtype_entry* entries, int count, const char* name,
                           char* mnemonic) {
    char candidate[crvtype_mnemonic_limit + 2] = {};
    const size_t name_length = name ? strnlen(name, crvtype_name_size) : 0;
    for (size_t i = 0; i < 5 && i < name_length; ++i)
        candidate[i] = name[i];
    size_t length = std::strlen(candidate);
    auto unique = [&] {
        for (int i = 0; i < count; ++i)
            if (std::strncmp(entries[i].mnemonic, candidate, crvtype_mnemonic_size) == 0)
                return false;
        return true;
    };
    const size_t longest = std::min<size_t>(name_length, crvtype_mnemonic_limit);
    std::optional<plat::rand15> random;
    for (int stage = 0; !unique();) {
        // A blank alone would hardly tell two mnemonics apart, so the next character that is not
        // blank comes along: with GAMMA taken, "GAMMA RAY" goes on to "GAMMA R".
        while (length < longest && name[length] == ' ')
            ++length;
        if (length < longest) {
            ++length; // one more character of the name
            std::memcpy(candidate, name, length);
            candidate[length] = '\0';
        } else if (stage == 0) {
            // The name is used up: an A is appended, or replaces the last character when the limit
            // is reached.
            if (length < crvtype_mnemonic_limit)
                candidate[length++] = 'A';
            else
                candidate[crvtype_mnemonic_limit - 1] = 'A';
            candidate[length] = '\0';
            stage = 1;
        } else if (stage <= 35) {
            // Stages 1 to 25 put B to Z in the last place and 26 to 35 put 0 to 9, which with the
            // A before makes 36 tries.
            candidate[length - 1] =
                static_cast<char>(stage <= 25 ? 'A' + stage : '0' + (stage - 26));
            ++stage;
        } else {
            // Seeded once: a seed taken again on every draw would repeat the
            // same candidate for as long as the clock stays on one second.
            if (!random) random.emplace(static_cast<uint32_t>(plat::clock_seconds()));
            for (int i = 0; i < 5; ++i) {
                // Scaled to 0 through 35, where 35 comes up only for the generator's maximum; 0 to
                // 9 become digits and 10 to 35 the letters A to Z.
                int r =
                    static_cast<int>(static_cast<double>(random->next()) * 35 / plat::rand15::max);
                candidate[i] = static_cast<char>(r < 10 ? '0' + r : 'A' + (r - 10));
            }
            candidate[5] = '\0';
        }
    }
    std::memset(mnemonic, 0, crvtype_mnemonic_limit + 1);
    std::memcpy(mnemonic, candidate, std::strlen(candidate));
}

// Writes the entries just as passed. For versions 1 and 4 the reader adds built-ins of its own, so
// the caller must not pass those; in version 4 the first five entries have to be the data of the
// first five built-ins.
int put_curvelist(const char* path, const crvtype_entry* entries, int count, int version) {
    static const char* const tags[] = {"", "", "A", "A1", "A2", "A3"};
    // The version range also guards the index into tags.
    if (version < 1 || version > 5 || count < 0 || (count > 0 && !entries)) {
        err_set("put_curvelist", ERR_ARGUMENT, path, nullptr);
        return 0;
    }
    // The Ctrl-Z lands at offset 56, behind the 54 bytes of the maker line and the line end. The
    // NUL added last is what ends the header for read_header.
    std::string bytes = std::string(maker_line) + "\r\n" + ctrl_z + tags[version] + '\0';
    unsigned char word[4];
    int16_t marker = 4;
    swap_copy_short(word, &marker);
    bytes.append(reinterpret_cast<char*>(word), 2);
    swap_copy_int(word, &count);
    bytes.append(reinterpret_cast<char*>(word), 4);
    std::vector<unsigned char> raw(static_cast<size_t>(entry_size(version)));
    for (int i = 0; i < count; ++i) {
        encode_entry(entries[i], version, raw.data());
        bytes.append(reinterpret_cast<char*>(raw.data()), raw.size());
    }
    // The whole file is built in memory first, so an existing one is not touched until every entry
    // is encoded.
    if (!plat::replace_file(path, bytes)) {
        err_set("put_curvelist", ERR_CREATE, path, nullptr);
        return 0;
    }
    return 1;
}
