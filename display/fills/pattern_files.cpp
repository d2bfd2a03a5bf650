// pattern.fll and pattern.dat: reading, the older layout's conversion and
// writing. Every file goes through the injectable file layer, so tests can
// fail any open, write or rename.
#include "display/fills/pattern_files.h"

#include "graphics/bitmap/bmp_files.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/build_variant.h"
#include "store/base/settings.h"
#include "store/base/windows_ini.h"
#include "store/base/temp_names.h"
#include "store/records/byte_order.h"
#include "store/records/field_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// USER_PATH of the section: from the per-user settings file, or in the
// earlier build from the bare "mdl_sys.ini" of the Windows folder.
int read_user_path(const char* section, char* folder, int size) {
    if constexpr (earlier_build) return read_windows_ini_key(section, "USER_PATH", "", folder, size);
    return read_sys_ini_key(section, "USER_PATH", "", folder, size);
}

using layout::ftype;

// The header of pattern.fll.
constexpr char fll_signature[] = "PATTERN.FLL\r\n";
constexpr char kvo_signature[] = "PATTERN.KVO";
constexpr int signature_compared = 11;
constexpr int count_offset = 13;
// The mark of the pattern.dat the table belongs to: a 64-bit hash of its
// bytes, little-endian, in the header's spare bytes; 0 in tables written
// without one.
constexpr int mark_offset = 17;
constexpr int mark_bytes = 8;

// Names of the files a save works with beside the set's own: the new files
// while they are written, and the old pattern.dat while the new pair is
// renamed into place.
constexpr const char* saving_infix = ".saving-";
constexpr const char* previous_suffix = ".prev";
constexpr const char* older_temp_extension = ".~pt";

// A pattern record. The colour fields of a solid pattern lie where a bitmap
// pattern keeps its file name.
namespace rec {
constexpr layout::field id{0, 4, ftype::i32, "id"};
constexpr layout::field order{4, 4, ftype::i32, "list order"};
constexpr layout::field name{8, 26, ftype::text, "name"};
constexpr layout::field type{34, 4, ftype::i32, "type"};
constexpr layout::field file{38, 144, ftype::text, "bitmap file name"};
constexpr layout::field red{38, 4, ftype::i32, "red"};
constexpr layout::field green{42, 4, ftype::i32, "green"};
constexpr layout::field blue{46, 4, ftype::i32, "blue"};
constexpr layout::field common[] = {id, order, name, type};
constexpr layout::field bitmap_fields[] = {file};
constexpr layout::field solid_fields[] = {red, green, blue};
static_assert(layout::table_fits(common, 38));
static_assert(layout::table_fits(bitmap_fields, 182) && layout::table_fits(solid_fields, 182));
} // namespace rec

// Where a set's files are.
struct pattern_paths {
    std::string folder; // ends with '/'
    std::string fll, dat, kvo;
    std::string previous() const { return dat + previous_suffix; }
};

bool ends_with_separator(const std::string& p) {
    return !p.empty() && plat::is_separator(p.back());
}

// The folder and files from a path naming pattern.fll (or its folder), or
// from USER_PATH of the section.
bool locate(const char* path, const char* section, const char* name, const char* invalid,
            pattern_paths* out) {
    if (path && *path) {
        std::string p = plat::to_slashes(path);
        if (ends_with_separator(p) || plat::is_folder(p)) {
            out->folder = ends_with_separator(p) ? p : p + "/";
            out->fll = out->folder + "pattern.fll";
            out->dat = out->folder + "pattern.dat";
        } else {
            size_t slash = p.find_last_of('/');
            out->folder = slash == std::string::npos ? "./" : p.substr(0, slash + 1);
            std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
            size_t dot = file.find_last_of('.');
            out->fll = p;
            out->dat = out->folder + (dot == std::string::npos ? file : file.substr(0, dot)) + ".dat";
        }
        out->kvo = out->folder + "pattern.kvo";
        return true;
    }
    char folder[1024] = "";
    if (read_user_path(section, folder, sizeof folder) == 0 || !*folder) {
        err_set(name, ERR_SETTING, "Unable to read USER_PATH from MDL_SYS.INI", nullptr);
        return false;
    }
    char* checked = nullptr;
    if (validate_path(&checked, folder) != 0) {
        err_set(name, ERR_PATH, (std::string(invalid) + folder).c_str(), nullptr);
        return false;
    }
    out->folder = checked;
    std::free(checked);
    out->fll = out->folder + "pattern.fll";
    out->dat = out->folder + "pattern.dat";
    out->kvo = out->folder + "pattern.kvo";
    return true;
}

// An open file handle, closed when it goes.
class handle {
  public:
    explicit handle(int fh = -1) : fh_(fh) {}
    ~handle() { close(); }
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
    int get() const { return fh_; }
    bool ok() const { return fh_ >= 0; }
    int close() {
        int r = fh_ >= 0 ? plat::file_layer().close(fh_) : 0;
        fh_ = -1;
        return r;
    }

  private:
    int fh_;
};

// Bytes from the current position to the end of an open file, or -1.
int64_t bytes_left(int fh) {
    plat::file_ops& io = plat::file_layer();
    int64_t at = io.seek(fh, 0, plat::seek_cur);
    int64_t end = at < 0 ? -1 : io.seek(fh, 0, plat::seek_end);
    if (end < 0 || io.seek(fh, at, plat::seek_set) != at) return -1;
    return end - at;
}

void set_delete(fill_set* set) {
    fill_free(set);
}
using set_ptr = std::unique_ptr<fill_set, decltype(&set_delete)>;

// The header and body of pattern.fll: the body, or false (error set under
// "fill_init").
bool read_table(int fh, const std::string& path, std::vector<uint8_t>* body, int32_t* count) {
    uint8_t header[pattern_header_size];
    if (bigread(fh, header, sizeof header) != long(sizeof header)) {
        err_set("fill_init", ERR_CONTENT, path.c_str(), "Error reading Header");
        return false;
    }
    if (std::memcmp(header, fll_signature, signature_compared) != 0 &&
        std::memcmp(header, kvo_signature, signature_compared) != 0) {
        err_set("fill_init", ERR_CONTENT, path.c_str(), "Wrong Signature");
        return false;
    }
    swap_from_int(header + count_offset, count);
    if (*count == 0) {
        err_set("fill_init", ERR_CONTENT, path.c_str(), "Zero patterns");
        return false;
    }
    // A count below zero or beyond what the file holds is a damaged file:
    // nothing is allocated for it.
    int64_t left = bytes_left(fh);
    int64_t size = int64_t(*count) * pattern_body_stride;
    if (*count < 0 || left < 0 || size > left) {
        err_set("fill_init", ERR_CONTENT, path.c_str(), "Error reading pattern definitions");
        return false;
    }
    body->assign(size_t(size), 0);
    if (bigread(fh, body->data(), long(size)) != long(size)) {
        err_set("fill_init", ERR_CONTENT, path.c_str(), "Error reading pattern definitions");
        return false;
    }
    return true;
}

// Fills pattern k from its record; false for a type neither bitmap nor
// solid or a bitmap file name that is not a plain name (error set).
bool decode_record(std::span<const uint8_t> record, const std::string& path, fill_pattern* p,
                   int32_t* order) {
    layout::reader r(record);
    r(rec::id, p->id);
    r(rec::order, *order);
    r(rec::name, p->name);
    r(rec::type, p->type);
    if (p->type == fill_bitmap) {
        char file[145];
        r(rec::file, file);
        if (!pattern_file_name_plain(file)) {
            err_set("fill_init", ERR_CONTENT, path.c_str(), "Error in pattern file name");
            return false;
        }
        p->file_name = file;
    } else if (p->type == fill_solid) {
        r(rec::red, p->red);
        r(rec::green, p->green);
        r(rec::blue, p->blue);
    } else {
        err_set("fill_init", ERR_CONTENT, path.c_str(), "Error in pattern type");
        return false;
    }
    return true;
}

// Reads a whole set: the table from pattern.fll (or the older pattern.kvo),
// each bitmap pattern's image from read_image.
using image_source = std::function<uint8_t*(const fill_pattern&)>;

fill_set* read_set(plat::hdc dc, int fll, const std::string& fll_path, const image_source& read_image) {
    std::vector<uint8_t> body;
    int32_t count = 0;
    if (!read_table(fll, fll_path, &body, &count)) return nullptr;
    set_ptr set(new fill_set, set_delete);
    set->patterns.resize(size_t(count));
    set->list_order.resize(size_t(count));
    for (int32_t k = 0; k < count; ++k) {
        fill_pattern& p = set->patterns[size_t(k)];
        auto record = layout::row(std::span<const uint8_t>(body), size_t(k), pattern_record_size);
        if (!decode_record(record, fll_path, &p, &set->list_order[size_t(k)])) return nullptr;
        if (p.type != fill_bitmap) continue;
        uint8_t* dib = read_image(p);
        if (!dib) {
            err_trace("fill_init", "Error reading Bitmap file");
            return nullptr;
        }
        p.bitmap = dib_to_ddb(dc, dib);
        p.width = dib_width(dib);
        p.height = dib_height(dib);
        std::free(dib);
        if (!p.bitmap) {
            err_set("fill_init", ERR_MEMORY, "Error reading Bitmap file", nullptr);
            return nullptr;
        }
    }
    return set.release();
}

// The table of pattern.fll for a set, or false (error set under name).
bool encode_set(const fill_set* set, const char* name, std::vector<uint8_t>* out) {
    const int32_t count = set->count();
    out->assign(size_t(pattern_header_size) + size_t(count) * pattern_body_stride, 0);
    std::memcpy(out->data(), fll_signature, sizeof fll_signature - 1);
    swap_copy_int(out->data() + count_offset, &count);
    std::span<uint8_t> body(out->data() + pattern_header_size, out->size() - pattern_header_size);
    for (int32_t k = 0; k < count; ++k) {
        const fill_pattern& p = set->patterns[size_t(k)];
        const int32_t order = size_t(k) < set->list_order.size() ? set->list_order[size_t(k)] : p.id;
        layout::writer w(layout::row(body, size_t(k), pattern_record_size));
        w(rec::id, p.id);
        w(rec::order, order);
        w.text_as_is(rec::name, p.name, sizeof p.name);
        w(rec::type, p.type);
        if (p.type == fill_bitmap) {
            w.text_as_is(rec::file, p.file_name.c_str(), p.file_name.size() + 1);
        } else if (p.type == fill_solid) {
            w(rec::red, p.red);
            w(rec::green, p.green);
            w(rec::blue, p.blue);
        } else {
            err_set(name, ERR_CONTENT, "Error in pattern type", nullptr);
            return false;
        }
    }
    return true;
}

bool write_all(int fh, const std::vector<uint8_t>& bytes) {
    return bigwrite(fh, bytes.data(), long(bytes.size())) == long(bytes.size());
}


// A new file beside the one a save replaces, named after it; removed again
// unless published. It is locked while it is open, so a later save tells a
// file a killed save left (nobody holds its lock) from one being written.
class new_file {
  public:
    explicit new_file(const std::string& target) {
        path_ = numbered_name(target + saving_infix);
        fh_ = plat::file_layer().open(path_.c_str(), plat::f_write | plat::f_create | plat::f_exclusive);
        created_ = fh_ >= 0;
        if (created_) plat::try_lock(fh_, plat::lock_kind::exclusive);
    }
    ~new_file() {
        if (fh_ >= 0) plat::file_layer().close(fh_);
        if (created_ && !kept_) plat::file_layer().remove(path_.c_str());
    }
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;

    int fh() const { return fh_; }
    bool open() const { return fh_ >= 0; }
    const std::string& path() const { return path_; }
    // Flushes and closes it: true when every byte reached the file.
    bool finish() {
        bool ok = plat::file_layer().sync(fh_) == 0;
        ok = plat::file_layer().close(fh_) == 0 && ok;
        fh_ = -1;
        return ok;
    }
    // Renames it over the target; it is the target's from then on.
    bool publish(const std::string& target) {
        if (plat::file_layer().rename(path_.c_str(), target.c_str()) != 0) return false;
        kept_ = true;
        return true;
    }

  private:
    std::string path_;
    int fh_ = -1;
    bool created_ = false, kept_ = false;
};

// The 64-bit FNV-1a hash of a file's bytes; 0 when it cannot be read.
uint64_t content_mark(const std::string& path) {
    std::string bytes;
    if (!plat::read_file(path, bytes)) return 0;
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h == 0 ? 1 : h;
}

void put_mark(std::vector<uint8_t>* table, uint64_t mark) {
    for (int i = 0; i < mark_bytes; ++i) (*table)[size_t(mark_offset + i)] = uint8_t(mark >> (8 * i));
}

// The mark in a table's header: 0 for none, or when the header cannot be
// read (the table's own reader reports that).
uint64_t table_mark(const std::string& fll) {
    handle f(plat::file_layer().open(fll.c_str(), plat::f_read));
    uint8_t header[pattern_header_size];
    if (!f.ok() || bigread(f.get(), header, sizeof header) != long(sizeof header)) return 0;
    uint64_t mark = 0;
    for (int i = mark_bytes - 1; i >= 0; --i) mark = (mark << 8) | header[mark_offset + i];
    return mark;
}

// The bitmaps that belong to the table: pattern.dat, or the old one a save
// cut short between its renames left beside it; empty when neither does.
// A table without a mark is older than marks: the old file beside it, when
// there is one, is the one written with it.
std::string bitmaps_of_table(const pattern_paths& at) {
    const uint64_t mark = table_mark(at.fll);
    const std::string previous = at.previous();
    if (mark == 0) return plat::path_exists(previous) ? previous : at.dat;
    for (const std::string& candidate : {at.dat, previous})
        if (plat::path_exists(candidate) && content_mark(candidate) == mark) return candidate;
    return {};
}

// Puts right what a save cut short between its renames left: the old
// pattern.dat goes back in place when it is the one the table names, and is
// removed otherwise.
void settle_pair(const pattern_paths& at) {
    const std::string previous = at.previous();
    if (!plat::path_exists(previous)) return;
    if (bitmaps_of_table(at) == previous)
        plat::file_layer().rename(previous.c_str(), at.dat.c_str());
    else
        plat::file_layer().remove(previous.c_str());
}

bool leftover_name(std::string_view name, const pattern_paths& at) {
    const std::string fll = std::filesystem::path(at.fll).filename().string();
    const std::string dat = std::filesystem::path(at.dat).filename().string();
    if (is_numbered_name(name, fll + saving_infix) || is_numbered_name(name, dat + saving_infix)) return true;
    // The temporary names earlier saves used: a clock's seconds in one to
    // eight lower-case hexadecimal digits and ".~pt".
    if (!name.ends_with(older_temp_extension)) return false;
    const size_t stem = name.size() - std::strlen(older_temp_extension);
    return stem >= 1 && stem <= 8 && name.find_first_not_of("0123456789abcdef") == stem;
}

// Removes the new files that killed saves of this set left: files named as
// a save names them that no running save holds locked.
void remove_leftovers(const pattern_paths& at) {
    plat::remove_unheld_files(at.folder, [&at](std::string_view name) { return leftover_name(name, at); });
}

// Renames the new pair into place, the old pattern.dat kept beside it until
// the table is in: a reader that comes between the renames finds the old
// table with the old bitmaps. False with the old pair as it was (error set).
bool swap_in(new_file& dat, new_file& fll, const pattern_paths& at) {
    const std::string previous = at.previous();
    const bool had_old = plat::path_exists(at.dat);
    if (had_old && plat::file_layer().rename(at.dat.c_str(), previous.c_str()) != 0) {
        err_set("fill_write", ERR_WRITE, at.dat.c_str(), "Error replacing the file");
        return false;
    }
    auto put_back = [&] {
        if (had_old)
            plat::file_layer().rename(previous.c_str(), at.dat.c_str());
        else
            plat::file_layer().remove(at.dat.c_str());
    };
    if (!dat.publish(at.dat)) {
        if (had_old) plat::file_layer().rename(previous.c_str(), at.dat.c_str());
        err_set("fill_write", ERR_WRITE, at.dat.c_str(), "Error replacing the file");
        return false;
    }
    if (!fll.publish(at.fll)) {
        put_back();
        err_set("fill_write", ERR_WRITE, at.fll.c_str(), "Error replacing the file");
        return false;
    }
    plat::file_layer().remove(previous.c_str());
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

bool pattern_file_name_plain(const char* name) {
    if (!name || !*name) return false;
    std::string n(name);
    if (n == "." || n == "..") return false;
    return n.find_first_of("/\\") == std::string::npos && n.find(':') == std::string::npos;
}

fill_set* fill_init(plat::hdc dc, const char* path, const char* section) {
    pattern_paths at;
    if (!locate(path, section, "fill_init", "Unable to validate USER_PATH path ", &at)) return nullptr;
    if (!plat::path_exists(at.dat) && !plat::path_exists(at.previous())) {
        fill_set* set = fill_init_bmp(dc, path, section);
        if (!set) {
            err_trace("fill_init", "Error initializing pattern fills.");
            return nullptr;
        }
        fill_write(path, set, section);
        if (err_code() != 0) {
            err_trace("fill_init", "Error generating merged pattern fills.");
            fill_free(set);
            return nullptr;
        }
        // The bitmaps now live in pattern.dat. Their names were checked as
        // plain names when they were read, so nothing outside the folder goes.
        for (const fill_pattern& p : set->patterns)
            if (p.type == fill_bitmap) plat::file_layer().remove((at.folder + p.file_name).c_str());
        return set;
    }
    handle fll(plat::file_layer().open(at.fll.c_str(), plat::f_read));
    if (!fll.ok()) {
        err_set("fill_init", ERR_OPEN, at.fll.c_str(), nullptr);
        return nullptr;
    }
    const std::string bitmaps = bitmaps_of_table(at);
    if (bitmaps.empty()) {
        err_set("fill_init", ERR_CONTENT, at.dat.c_str(),
                "The bitmaps do not belong to the pattern table: the pattern set was not saved whole");
        return nullptr;
    }
    handle dat(plat::file_layer().open(bitmaps.c_str(), plat::f_read));
    if (!dat.ok()) {
        err_set("fill_init", ERR_OPEN, bitmaps.c_str(), nullptr);
        return nullptr;
    }
    return read_set(dc, fll.get(), at.fll, [&](const fill_pattern&) { return DIBitmap_read(dat.get()); });
}

fill_set* fill_init_bmp(plat::hdc dc, const char* path, const char* section) {
    pattern_paths at;
    if (!locate(path, section, "fill_init", "Unable to validate USER_PATH path ", &at)) return nullptr;
    std::string table = plat::path_exists(at.fll) || !plat::path_exists(at.kvo) ? at.fll : at.kvo;
    handle fll(plat::file_layer().open(table.c_str(), plat::f_read));
    if (!fll.ok()) {
        err_set("fill_init", ERR_OPEN, table.c_str(), nullptr);
        return nullptr;
    }
    return read_set(dc, fll.get(), table, [&](const fill_pattern& p) {
        return DIBitmap_read_bmp(plat::resolve_path(at.folder + p.file_name).c_str());
    });
}

void fill_write(const char* path, const fill_set* set, const char* section) {
    if (!set) {
        err_set("fill_write", ERR_ARGUMENT, "no pattern set", nullptr);
        return;
    }
    pattern_paths at;
    if (!locate(path, section, "fill_write", "Unable to validate USER_PATH ", &at)) return;
    std::vector<uint8_t> table;
    if (!encode_set(set, "fill_write", &table)) return;

    settle_pair(at);
    remove_leftovers(at);

    // The bitmaps first, into a new file beside pattern.dat; a bitmap that
    // cannot be written stops the save with both old files as they were.
    new_file dat(at.dat);
    if (!dat.open()) {
        err_set("fill_write", ERR_CREATE, at.dat.c_str(), nullptr);
        return;
    }
    for (const fill_pattern& p : set->patterns) {
        if (p.type != fill_bitmap) continue;
        if (DIBitmap_write(dat.fh(), p.bitmap) != 0) {
            err_trace("fill_write", "Error writing the bitmap of pattern %d", p.id);
            return;
        }
    }
    if (!dat.finish()) {
        err_set("fill_write", ERR_WRITE, at.dat.c_str(), "Error writing to file");
        return;
    }
    // The table names the bitmaps it belongs to.
    const uint64_t mark = content_mark(dat.path());
    if (mark == 0) {
        err_set("fill_write", ERR_CONTENT, at.dat.c_str(), "Error reading back the bitmaps");
        return;
    }
    put_mark(&table, mark);
    new_file fll(at.fll);
    if (!fll.open()) {
        err_set("fill_write", ERR_CREATE, at.fll.c_str(), nullptr);
        return;
    }
    if (!write_all(fll.fh(), table) || !fll.finish()) {
        err_set("fill_write", ERR_WRITE, at.fll.c_str(), "Error writing to file");
        return;
    }
    swap_in(dat, fll, at);
}

void fill_write_bmp(const char* path, const fill_set* set) {
    if (!set) {
        err_set("fill_write", ERR_ARGUMENT, "no pattern set", nullptr);
        return;
    }
    pattern_paths at;
    if (!locate(path, "K47", "fill_write", "Unable to validate USER_PATH ", &at)) return;
    std::vector<uint8_t> table;
    if (!encode_set(set, "fill_write", &table)) return;
    for (const fill_pattern& p : set->patterns) {
        if (p.type != fill_bitmap) continue;
        if (!pattern_file_name_plain(p.file_name.c_str())) {
            err_set("fill_write", ERR_ARGUMENT, p.file_name.c_str(), "is not a plain file name");
            return;
        }
        if (DIBitmap_write_bmp((at.folder + lower(p.file_name)).c_str(), p.bitmap) != 0) {
            err_trace("fill_write", "Error writing the bitmap of pattern %d", p.id);
            return;
        }
    }
    std::string bytes(table.begin(), table.end());
    if (!plat::replace_file(at.fll, bytes)) err_set("fill_write", ERR_WRITE, at.fll.c_str(), "Error writing to file");
}

int DIBitmap_write(int fh, plat::hbitmap bitmap) {
    std::vector<uint8_t> image;
    if (!bitmap) {
        err_set("DIBitmap_write", ERR_ARGUMENT, "no bitmap", nullptr);
        return 1;
    }
    if (!bmp_file_image(bitmap, &image)) {
        err_set("DIBitmap_write", ERR_MEMORY, "Error in allocating space for DI Bitmap bits", nullptr);
        return 1;
    }
    if (!write_all(fh, image)) {
        err_set("DIBitmap_write", ERR_WRITE, "pattern.dat", "Error writing to file");
        return 1;
    }
    return 0;
}

uint8_t* DIBitmap_read(int fh) {
    constexpr size_t file_header = 14;
    std::vector<uint8_t> bytes(file_header);
    if (bigread(fh, bytes.data(), long(file_header)) != long(file_header)) {
        err_set("DIBitmap_read", ERR_CONTENT, "pattern.dat", "Error reading bitmap file header.");
        return nullptr;
    }
    if (std::toupper(bytes[0]) != 'B' || std::toupper(bytes[1]) != 'M') {
        err_set("DIBitmap_read", ERR_CONTENT, "pattern.dat", "Invalid bitmap file, missing tag type");
        return nullptr;
    }
    uint32_t size = 0;
    swap_from_ulong(bytes.data() + 2, &size);
    // The image must fit what is left of the file before its bytes are
    // allocated or read.
    int64_t left = bytes_left(fh);
    if (size < file_header + 40 || left < 0 || int64_t(size - file_header) > left) {
        err_set("DIBitmap_read", ERR_CONTENT, "pattern.dat",
                "Attempted to read past end of pixel palette data, corrupt bitmap file");
        return nullptr;
    }
    bytes.resize(size);
    long rest = long(size - file_header);
    if (bigread(fh, bytes.data() + file_header, rest) != rest) {
        err_set("DIBitmap_read", ERR_CONTENT, "pattern.dat",
                "Attempted to read past end of pixel palette data, corrupt bitmap file");
        return nullptr;
    }
    // The pixels follow the colour table whatever the pixel offset says.
    bytes[0] = 'B', bytes[1] = 'M';
    std::memset(bytes.data() + 10, 0, 4);
    return dib_from_file_bytes(bytes.data(), bytes.size(), nullptr, "pattern.dat");
}
