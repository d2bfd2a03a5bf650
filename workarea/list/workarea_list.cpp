/*
 * Reads, checks, builds and writes work-area lists, which consist of a banner with a version tag,
 * a NUL, a count and length-prefixed entries. A reader opens the file and passes the handle to
 * wa_open_checked, which checks the banner and, for an old tag, has upgrade_list publish a current
 * list first; wa_read_rest and wa_decode_body then turn the remaining bytes into an image.
 * wa_encode_list is the way back to bytes. Entries are plain strings of DEL-ended fields that
 * make_dd_wa builds and the scan helpers take apart. A per-thread depth count keeps an upgrade
 * from starting another one inside itself.
 */
#include "workarea/list/workarea_list.h"

#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/base/utf8_text.h"
#include "workarea/list/wa_surgery.h"
#include "workarea/list/wa_upgrade.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace {

// Indexed by kind number, so the order must follow the kind constants.
constexpr const char* kind_labels[wa_kind_count] = {
    "XSECNAME:", "WELLNAME:", "LOGMODEL:", "TRACEMODEL:", "DADINAME:",
    "WVLTNAME:", "LINE:",     "3D:",       "PLTMODEL:",   "AVOMODEL:"};

constexpr char ctrl_z = 26;

// Cuts by bytes and at the first NUL, so text that may hold multi-byte characters has to be
// shortened to whole characters beforehand.
std::string_view cut(std::string_view value, size_t width) {
    value = value.substr(0, std::min(value.size(), width));
    size_t nul = value.find('\0');
    return nul == std::string_view::npos ? value : value.substr(0, nul);
}

// The caller must have checked that both bytes are there; nothing here knows where the buffer
// ends.
int16_t get_i16(const char* p) {
    int16_t v;
    swap_from_short(p, &v);
    return v;
}

int32_t get_i32(const char* p) {
    int32_t v;
    swap_from_int(p, &v);
    return v;
}

void put_i16(std::string& out, int16_t v) {
    char raw[2];
    swap_copy_short(raw, &v);
    out.append(raw, 2);
}

void put_i32(std::string& out, int32_t v) {
    char raw[4];
    swap_copy_int(raw, &v);
    out.append(raw, 4);
}

// A list whose tag is not named here is reported as having a bad header, so a new version must be
// added here as well as to the upgrade steps.
bool known_tag(const std::string& tag) {
    return tag == wa_tag_current || tag == wa_tag_a1 || tag == wa_tag_a || tag == wa_tag_oldest;
}

// Depth of the checks running on this thread: a check that an upgrade step
// causes (through the readers it calls) only reads the banner.
thread_local int check_depth = 0;

// Lowers the count on every way out, exceptions included; a count left raised would let old lists
// through on this thread without an upgrade.
struct depth_guard {
    depth_guard() { ++check_depth; }
    ~depth_guard() { --check_depth; }
};

// Guards dd_folder_kept, where an empty string means that no valid folder has been found yet.
std::mutex dd_folder_lock;
std::string dd_folder_kept;

} // namespace

const char* wa_kind_label(int kind) {
    return kind >= 0 && kind < wa_kind_count ? kind_labels[kind] : nullptr;
}

// The closing NUL is not part of the result; wa_encode_list adds it. wa_banner_tag looks for the
// words WORK AREA LIST and the control-Z, so these must stay.
std::string wa_banner(const char* tag) {
    std::string b = "Holmvetrics, a Division of Brenmoor\r\n               WORK AREA LIST\r\n";
    b += ctrl_z;
    b += tag;
    return b;
}

// ---- reading entries ----------------------------------------------------------

int _get_entry(int fh, std::string& buffer) {
    int16_t length;
    if (read_short(fh, &length) != 0 || length < 0) return -1;
    // The buffer is resized before the read, so after -1 its content is not an entry.
    buffer.resize(static_cast<size_t>(length));
    if (length > 0 && bigread(fh, buffer.data(), length) != length) return -1;
    return 0;
}

// The cursor moves only on success: an entry of 5 characters moves it 7 bytes, while a cut or
// negative length leaves it where it was.
int _get_entry_buf(const char** cursor, const char* end, std::string& buffer) {
    const char* at = *cursor;
    if (end - at < wa_entry_layout::text) return -1;
    int16_t length = get_i16(at + wa_entry_layout::length.offset);
    at += wa_entry_layout::text;
    if (length < 0 || end - at < length) return -1;
    buffer.assign(at, static_cast<size_t>(length));
    *cursor = at + length;
    return 0;
}

namespace {

// The scan of wa_scan_field without copying: the trimmed text up to the
// delimiter in *dest.
int scan_view(int pos, std::string_view text, std::string_view* dest, char delim, bool keep) {
    // A position of -1 from an earlier failed scan fails here again, so scans can be chained.
    if (pos < 0 || static_cast<size_t>(pos) > text.size()) return -1;
    size_t at = text.find(delim, static_cast<size_t>(pos));
    if (at == std::string_view::npos) return -1;
    // With keep the delimiter stays in the value: scanning "[MWELLNAME:Ash" from 2 for a colon
    // gives "WELLNAME:" and returns 11, the start of the name. The view points into the caller's
    // text and lasts only as long as that does.
    if (dest) *dest = wa_trim(text.substr(pos, at - pos + (keep ? 1 : 0)));
    return static_cast<int>(at + 1);
}

} // namespace

int wa_scan_field(int pos, std::string_view text, std::string* dest, char delim, bool keep) {
    std::string_view value;
    int next = scan_view(pos, text, dest ? &value : nullptr, delim, keep);
    // On failure *dest keeps its old content.
    if (next >= 0 && dest) dest->assign(value);
    return next;
}

// Relies on the field order name, type, file and skips the second and third labels without
// comparing them. All four results are emptied first, so an entry that breaks off leaves the
// fields behind the break empty and not those of the entry parsed before.
void wa_parse_entry(std::string_view text, wa_entry_head* head) {
    head->label[0] = head->name[0] = head->file[0] = head->type[0] = '\0';
    std::string_view value;
    // Position 2 is behind the opening bracket and the M or O of the first field.
    int pos = scan_view(2, text, &value, ':', true);
    if (pos < 0) return;
    wa_copy_cut(head->label, value);
    // For these two kinds only the label is filled in.
    if (value == "PLTMODEL:" || value == "AVOMODEL:") return;
    if ((pos = scan_view(pos, text, &value, wa_field_end, false)) < 0) return;
    wa_copy_cut(head->name, value);
    if ((pos = scan_view(pos, text, nullptr, ':', false)) < 0) return;
    if ((pos = scan_view(pos, text, &value, wa_field_end, false)) < 0) return;
    wa_copy_cut(head->type, value);
    if ((pos = scan_view(pos, text, nullptr, ':', false)) < 0) return;
    if ((pos = scan_view(pos, text, &value, wa_field_end, false)) < 0) return;
    wa_copy_cut(head->file, utf8_first_characters(value, wa_list_file_width));
}

std::string_view wa_entry_label(std::string_view text) {
    if (text.size() < 3) return {};
    size_t colon = text.find(':', 2);
    // The colon belongs to the label: with the colon at 10, the 9 characters from 2 to 10 are
    // taken.
    return colon == std::string_view::npos ? std::string_view{} : text.substr(2, colon - 1);
}

bool wa_entry_is(std::string_view text, const char* label) {
    return wa_entry_label(text) == label;
}

std::string_view wa_trim(std::string_view s) {
    // The cast matters because isspace is undefined for negative values, which bytes of UTF-8 text
    // can be where char is signed.
    auto white = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && white(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && white(s.back()))
        s.remove_suffix(1);
    return s;
}

bool wa_equal_nocase(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// ---- building entries -----------------------------------------------------------

void wa_put_field(std::string& text, bool mandatory, const char* label, std::string_view value,
                  int width) {
    // Readers skip this one-letter marker by position, so it must stay exactly one character
    // before the label.
    text += mandatory ? 'M' : 'O';
    text += label;
    // A negative width counts as 0: the label and the DEL are still written, with nothing between
    // them.
    text += cut(value, static_cast<size_t>(std::max(width, 0)));
    text += wa_field_end;
}

namespace {

// The attribute value as an entry holds it: cut to the width and at the
// first character that does not print.
void cut_attribute(char* value, int width) {
    int limit = std::min(width, 79);
    for (int i = 0; i < limit && value[i]; ++i)
        if (!std::isprint(static_cast<unsigned char>(value[i]))) {
            value[i] = '\0';
            return;
        }
    // With width 10, "NORTH SEA BLOCK" has 15 characters and gets its NUL at index 10, which
    // leaves "NORTH SEA " with its trailing blank.
    if (limit >= 0 && static_cast<int>(strnlen(value, 80)) > limit) value[limit] = '\0';
}

const ddinfo_entry* find_attribute(const ddinfo_entry* list, int count, const char* code) {
    // The comparison stops at the size of the code array, so a code that fills it needs no NUL;
    // the first match wins.
    for (int i = 0; i < count; ++i)
        if (std::strncmp(list[i].code, code, sizeof list[i].code) == 0) return &list[i];
    return nullptr;
}

} // namespace

// Writes the three leading fields in the order wa_parse_entry expects, then the attributes for
// wells and cross sections. The attribute values are shortened in the caller's list itself, not in
// a copy.
wa_entry make_dd_wa(int kind, const char* name, const char* type, const char* file,
                    ddinfo_entry* list, const dd_field* fields, const int32_t* order, int count) {
    bool no_type = kind == WA_LOGMODEL || kind == WA_TRACEMODEL || kind == WA_WAVELET ||
                   kind == WA_LINE || kind == WA_3D;
    const char* label = wa_kind_label(kind);
    wa_entry text = "[";
    wa_put_field(text, true, label ? label : "", name ? name : "", 80);
    wa_put_field(text, true, "TYPE:", no_type ? " " : (type ? type : ""), 8);
    // Shortened by whole characters before wa_put_field applies its byte limit, so that the limit
    // does not have to split a long name.
    std::string_view kept = utf8_first_characters(file ? file : "", wa_list_file_width);
    wa_put_field(text, true, "FILENAME:", kept, wa_list_file_bytes);
    if ((kind == WA_XSEC || kind == WA_WELL) && list && fields && order) {
        // The order array gives indexes into fields and must end with -1. An attribute is found by
        // its field's code, and a field without one is left out of the entry.
        for (const int32_t* at = order; *at != -1; ++at) {
            const dd_field& f = fields[*at];
            // The cast only removes the const that find_attribute adds; the list was passed in as
            // writable.
            auto* entry = const_cast<ddinfo_entry*>(find_attribute(list, count, f.code));
            if (!entry) continue;
            entry->value[sizeof entry->value - 1] = '\0';
            cut_attribute(entry->value, f.width);
            wa_put_field(text, f.mandatory != 0, f.label, entry->value, std::min(f.width, 79));
        }
    }
    text += ']';
    return text;
}

std::string wa_label_value(std::string_view text, const char* label, size_t limit) {
    // The label is matched as given, so callers include the M or O marker, as in "MFILENAME:".
    size_t at = text.find(label);
    if (at == std::string_view::npos) return {};
    std::string_view rest = text.substr(at + std::strlen(label));
    // If no DEL follows, the value runs to the end of the entry. Unlike the scan helpers, this
    // does not trim blanks.
    rest = rest.substr(0, std::min(rest.find(wa_field_end), rest.size()));
    return std::string(cut(rest, limit));
}

std::string wa_list_file_value(std::string_view text) {
    std::string value = wa_label_value(text, "MFILENAME:", wa_list_file_bytes);
    return std::string(utf8_first_characters(value, wa_list_file_width));
}

std::string wa_line_filename(const std::vector<wa_entry>& entries, int index, const char* folder) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return {};
    // The folder is joined without a separator, so the caller must pass one that already ends in
    // it.
    return std::string(folder ? folder : "") + wa_list_file_value(entries[index]);
}

std::string wa_line_name(const std::vector<wa_entry>& entries, int index, bool well) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return {};
    return wa_label_value(entries[index], well ? "MWELLNAME:" : "MXSECNAME:", 40);
}

// ---- whole lists ------------------------------------------------------------------

const char* wa_fault_text(wa_fault fault) {
    switch (fault) {
    case wa_fault::bad_header:
        return "Bad header";
    case wa_fault::bad_size:
        return "Bad size number";
    case wa_fault::bad_record:
        return "Bad record";
    default:
        return "";
    }
}

bool wa_banner_tag(std::string_view banner, std::string* tag) {
    // The tag is whatever follows the last control-Z. The rest of the banner is not compared, so
    // its wording may differ from what wa_banner writes.
    size_t z = banner.rfind(ctrl_z);
    if (banner.find("WORK AREA LIST") == std::string_view::npos || z == std::string_view::npos)
        return false;
    *tag = std::string(banner.substr(z + 1));
    return true;
}

// Expects the bytes behind the banner's NUL. On a fault the image may already hold some of the
// entries, so it must not be used or written back. Bytes after the last counted entry are ignored.
wa_fault wa_decode_body(std::string_view bytes, wa_list_image* image) {
    namespace L = wa_list_layout;
    if (bytes.size() < static_cast<size_t>(L::body_count16.offset)) return wa_fault::bad_size;
    int16_t width = get_i16(bytes.data() + L::body_count_width.offset);
    // The first number gives the size of the count that follows: with 4, the entries start 6 bytes
    // into the body.
    if (width != 2 && width != 4) return wa_fault::bad_size;
    const layout::field& count_field = width == 4 ? L::body_count32 : L::body_count16;
    size_t first = static_cast<size_t>(count_field.offset + count_field.width);
    if (bytes.size() < first) return wa_fault::bad_size;
    const char* at = bytes.data() + count_field.offset;
    int32_t count = width == 4 ? get_i32(at) : get_i16(at);
    if (count < 0) return wa_fault::bad_size;
    image->count_width = width;
    image->entries.clear();
    // Never trust the count for the allocation: every entry takes 2 bytes.
    image->entries.reserve(
        std::min<size_t>(static_cast<size_t>(count), (bytes.size() - first) / 2));
    const char* cursor = bytes.data() + first;
    const char* end = bytes.data() + bytes.size();
    for (int32_t i = 0; i < count; ++i) {
        if (end - cursor < wa_entry_layout::text) return wa_fault::bad_record;
        int16_t length = get_i16(cursor + wa_entry_layout::length.offset);
        cursor += wa_entry_layout::text;
        if (length < 0 || end - cursor < length) return wa_fault::bad_record;
        image->entries.emplace_back(cursor, static_cast<size_t>(length));
        cursor += length;
    }
    return wa_fault::none;
}

wa_fault wa_decode_list(std::string_view bytes, wa_list_image* image) {
    // The NUL must lie within the first wa_banner_limit bytes, the same bound that wa_read_banner
    // keeps.
    size_t limit = std::min(bytes.size(), static_cast<size_t>(wa_banner_limit));
    size_t nul = bytes.substr(0, limit).find('\0');
    if (nul == std::string_view::npos) return wa_fault::bad_header;
    std::string tag;
    if (!wa_banner_tag(bytes.substr(0, nul), &tag) || !known_tag(tag)) return wa_fault::bad_header;
    image->tag = tag;
    return wa_decode_body(bytes.substr(nul + 1), image);
}

bool wa_encode_list(const wa_list_image& image, std::string* bytes) {
    std::string out = wa_banner(image.tag.c_str());
    // One byte for the NUL and six for the width with the larger of the two count forms.
    size_t total = out.size() + 1 + 6;
    for (const wa_entry& e : image.entries)
        total += 2 + e.size();
    out.reserve(total);
    out += '\0';
    // A list read with a 2-byte count keeps it while the number fits: 32767 entries still do, and
    // from 32768 on the 4-byte form is written.
    int16_t width = image.count_width == 2 && image.entries.size() <= 32767 ? 2 : 4;
    put_i16(out, width);
    if (width == 2)
        put_i16(out, static_cast<int16_t>(image.entries.size()));
    else
        put_i32(out, static_cast<int32_t>(image.entries.size()));
    for (const wa_entry& e : image.entries) {
        // The length is stored as a signed 16-bit number and readers refuse negative ones. *bytes
        // is assigned only at the end, so a refusal leaves it as it was.
        if (e.size() > static_cast<size_t>(wa_entry_max)) return false;
        put_i16(out, static_cast<int16_t>(e.size()));
        out += e;
    }
    *bytes = std::move(out);
    return true;
}

// ---- opening lists ------------------------------------------------------------------

std::string wa_list_path(const char* folder) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + wa_list_name;
}

bool wa_read_banner(int fh, std::string* tag) {
    std::string text;
    // Starts as something other than NUL, so that running out of the limit is told apart from
    // finding the end.
    char c = 1;
    while (text.size() < static_cast<size_t>(wa_banner_limit)) {
        // One byte at a time, so that the handle stops right behind the NUL, where wa_read_count
        // or wa_read_rest goes on.
        if (plat::file_layer().read(fh, &c, 1) != 1) return false;
        if (c == '\0') break;
        text += c;
    }
    if (c != '\0') return false;
    return wa_banner_tag(text, tag);
}

bool wa_read_count(int fh, int16_t* width, int32_t* count) {
    if (read_short(fh, width) != 0 || (*width != 2 && *width != 4)) return false;
    if (*width == 2) {
        int16_t c16;
        if (read_short(fh, &c16) != 0) return false;
        *count = c16;
    } else if (read_int(fh, count) != 0) {
        return false;
    }
    // On success the handle stands at the length of the first entry.
    return *count >= 0;
}

bool wa_read_rest(int fh, std::string* bytes) {
    plat::file_ops& io = plat::file_layer();
    // Finds the size by going to the end and back, so reading goes on from where the handle stood.
    int64_t here = io.seek(fh, 0, plat::seek_cur);
    int64_t end = here < 0 ? -1 : io.seek(fh, 0, plat::seek_end);
    if (end < 0 || io.seek(fh, here, plat::seek_set) != here) return false;
    bytes->resize(static_cast<size_t>(end - here));
    long got = bigread(fh, bytes->data(), static_cast<long>(bytes->size()));
    if (got < 0) return false;
    // A read that comes up short still returns true with fewer bytes; the decoder then finds the
    // cut.
    bytes->resize(static_cast<size_t>(got));
    return true;
}

bool wa_read_list(const char* folder, wa_list_image* image, bool* corrupt) {
    // False with *corrupt unset means that there was no folder or the file could not be opened.
    // Any failure of wa_open_checked sets it, a failed upgrade included.
    if (corrupt) *corrupt = false;
    if (!folder) return false;
    const std::string path = wa_list_path(folder);
    int fh = plat::file_layer().open(path.c_str(), plat::f_read);
    if (fh < 0) return false;
    // The handle that comes back may be a different one, and after -1 the old one is already
    // closed.
    fh = wa_open_checked(fh, folder, wa_mode_read);
    if (fh < 0) {
        if (corrupt) *corrupt = true;
        return false;
    }
    std::string bytes;
    wa_fault fault = wa_read_rest(fh, &bytes) ? wa_decode_body(bytes, image) : wa_fault::bad_record;
    if (fault != wa_fault::none) {
        wa_report_corrupt(fh, fault);
        if (corrupt) *corrupt = true;
        return false;
    }
    plat::file_layer().close(fh);
    return true;
}

// Takes over the handle and closes it, so callers must not close it again.
void wa_report_corrupt(int fh, wa_fault fault) {
    if (fh >= 0) plat::file_layer().close(fh);
    std::string text = std::string("Work area list corrupted: ") + wa_fault_text(fault);
    plat::message_box(0, text.c_str(), "Work Area Read", plat::mb_ok | plat::mb_iconwarning);
}

namespace {

// Moves a list handle to just after its banner.
bool skip_banner(int fh) {
    std::string tag;
    return plat::file_layer().seek(fh, 0, plat::seek_set) == 0 && wa_read_banner(fh, &tag);
}

// Rewrites an old list in the current version under the writers' lock and
// returns a handle on the new list for the caller's mode.
int upgrade_list(int fh, const char* folder, int mode) {
    const std::string path = wa_list_path(folder);
    int locked = fh;
    // An exclusive caller already holds the writers' lock on fh. For other modes a second handle
    // takes it, and fh stays open until the work is over.
    if (mode != wa_mode_exclusive) {
        bool missing = false;
        locked = wa_open_exclusive(path, &missing);
        if (locked < 0) {
            plat::file_layer().close(fh);
            err_set("wa_open_checked()", ERR_OPEN, path.c_str(), nullptr);
            return -1;
        }
    }
    auto close_both = [&] {
        // Both names can stand for the same handle, which must be closed only once.
        if (locked != fh) plat::file_layer().close(locked);
        plat::file_layer().close(fh);
    };
    std::string bytes;
    wa_list_image image;
    wa_fault fault = wa_fault::bad_record;
    // Read again from the first byte under the lock, since another writer may have upgraded the
    // list after the caller saw its banner.
    if (plat::file_layer().seek(locked, 0, plat::seek_set) == 0 && wa_read_rest(locked, &bytes))
        fault = wa_decode_list(bytes, &image);
    if (fault != wa_fault::none) {
        // Only the extra handle is closed here, because wa_report_corrupt closes fh.
        if (locked != fh) plat::file_layer().close(locked);
        wa_report_corrupt(fh, fault);
        return -1;
    }
    int fresh = -1;
    // If the tag is already current, someone else did the upgrade and the list just has to be
    // opened again.
    if (image.tag != wa_tag_current) {
        wa_upgrade_image(image, folder);
        // The policy asks no questions: a leftover copy is overwritten, and a rename that keeps
        // failing ends the upgrade with the old list in place.
        wa_temp_policy policy{"watemp.zzz", false, false};
        if (wa_publish(folder, policy, image, &fresh) != wa_publish_result::done) {
            close_both();
            if (!err_code()) err_set("wa_open_checked()", ERR_WRITE, path.c_str(), nullptr);
            return -1;
        }
    }
    // The old list's lock is held until the new list is in place, so writers waiting on it find it
    // replaced and open the new one.
    close_both();
    if (mode == wa_mode_exclusive) {
        // The handle from wa_publish already holds the lock on the new list, so an exclusive
        // caller keeps it without a gap. Only when nothing was published is the lock taken afresh.
        if (fresh < 0) fresh = wa_open_exclusive(path, nullptr);
    } else {
        // Other callers get a plain read handle, and closing the published one lets go of the
        // writers' lock.
        if (fresh >= 0) plat::file_layer().close(fresh);
        fresh = plat::file_layer().open(path.c_str(), plat::f_read);
    }
    // A published handle stands at the end of what was written, so it is moved back to just behind
    // the banner, where callers expect it.
    if (fresh < 0 || !skip_banner(fresh)) {
        if (fresh >= 0) plat::file_layer().close(fresh);
        err_set("wa_open_checked()", ERR_OPEN, path.c_str(), nullptr);
        return -1;
    }
    return fresh;
}

} // namespace

// On success the handle stands just behind the banner and may differ from fh; on -1 fh has been
// closed on every path.
int wa_open_checked(int fh, const char* folder, int mode) {
    std::string tag;
    if (!wa_read_banner(fh, &tag) || !known_tag(tag)) {
        wa_report_corrupt(fh, wa_fault::bad_header);
        return -1;
    }
    // Inside an upgrade an old list is handed over as it is; upgrading it here would ask for the
    // lock that the outer upgrade holds.
    if (check_depth > 0 || tag == wa_tag_current) return fh;
    depth_guard guard;
    return upgrade_list(fh, folder, mode);
}

// ---- the data-dictionary folder ------------------------------------------------------

std::string wa_dd_folder() {
    std::lock_guard<std::mutex> hold(dd_folder_lock);
    if (dd_folder_kept.empty()) {
        char value[1024] = {};
        char checked[1024] = {};
        read_sys_ini_key("K47", "DATA_DICT_PATH", "", value, sizeof value);
        // Only a folder that passes the check is kept, so after a failure the next call reads the
        // settings again.
        if (validate_path2(value, checked, sizeof checked) == 0) dd_folder_kept = checked;
    }
    return dd_folder_kept;
}

void wa_dd_folder_reset() {
    std::lock_guard<std::mutex> hold(dd_folder_lock);
    // The next wa_dd_folder call reads the settings anew; strings handed out earlier are copies
    // and do not change.
    dd_folder_kept.clear();
}

// ---- names from lists ------------------------------------------------------------------

bool wa_safe_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length of 3 is given so that the NUL counts as one of the characters looked for.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    // Refuses a drive prefix such as "C:x", which would lead out of the folder without any slash.
    return !(name.size() >= 2 && name[1] == ':');
}

std::string wa_item_path(const std::string& folder, std::string_view name) {
    // An empty result is the refusal, so callers test for it before they open anything.
    if (folder.empty() || !wa_safe_name(name)) return {};
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path.append(name);
}
