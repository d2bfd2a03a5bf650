// `.ddx` files: read with every count and length checked against the file,
// written whole beside the target and then renamed over it.
#include "workarea/dictionary/data_dict.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Errors are reported under these names. The one for writing is not the name of the function that
// writes, so look for this text when tracing an error.
constexpr char read_name[] = "rd_dd_file";
constexpr char write_name[] = "DD_PUT_REC";
constexpr char ctrl_z = 26;

// ---------------------------------------------------------------- display order

struct display_state {
    // next[i] is the index of the field shown after field i, and -1 marks the last one.
    int32_t* next = nullptr;
    int head = 0;
    // True only for an array that load built. An order installed from a dictionary is borrowed,
    // and freeing it here would leave that dictionary with a dangling pointer.
    bool owned = false;

    void reset() {
        if (owned) std::free(next);
        next = nullptr;
        head = 0;
        owned = false;
    }
    ~display_state() { reset(); }
};

display_state& display() {
    // Created on a thread's first use and destroyed when the thread ends, which releases an order
    // that is still owned.
    thread_local display_state state;
    return state;
}

// Fields sorted by entry row, then entry column, ties in file order, as a
// successor list. Returns none when memory runs out.
int32_t* build_display_order(const dd_field* fields, int count, int* head) {
    // Allocated with malloc because display_state::reset releases it with std::free. The count
    // must be at least 1, since the head is taken from order[0].
    auto* next = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
    if (!next) return nullptr;
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [fields](int32_t a, int32_t b) {
        if (fields[a].entry_row != fields[b].entry_row)
            return fields[a].entry_row < fields[b].entry_row;
        return fields[a].entry_column < fields[b].entry_column;
    });
    // Turns the sorted indices into links. With (row, column) pairs (2,0), (1,5) and (1,3) the
    // sorted order is 2, 1, 0, so next becomes {-1, 0, 1} and the head is 2.
    for (size_t k = 0; k < order.size(); ++k)
        next[order[k]] = k + 1 < order.size() ? order[k + 1] : -1;
    *head = order[0];
    return next;
}

// The fields with a position, one per position in position order (a later
// field takes the place of an earlier one with the same position), ending
// with -1. None when no field has a position of 1 or more.
int32_t* build_position_order(const dd_field* fields, int count) {
    std::vector<std::pair<int32_t, int32_t>> placed; // (position, index)
    for (int i = 0; i < count; ++i)
        if (fields[i].has_position && fields[i].position >= 1)
            placed.emplace_back(fields[i].position, i);
    if (placed.empty()) return nullptr;
    // The sort must be stable: the loop below keeps the last entry of each run of equal positions,
    // and that has to be the latest field in the file.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Room for one entry per placed field and the closing -1. Duplicate positions leave some of it
    // unused.
    auto* order = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (placed.size() + 1)));
    if (!order) return nullptr;
    size_t n = 0;
    for (size_t k = 0; k < placed.size(); ++k) {
        // With positions 3, 1, 3 the sorted pairs are (1,1), (3,0), (3,2). The pair (3,0) is
        // skipped because another 3 follows, and the result is 1, 2, -1.
        bool last_of_position = k + 1 == placed.size() || placed[k + 1].first != placed[k].first;
        if (last_of_position) order[n++] = placed[k].second;
    }
    order[n] = -1;
    return order;
}

// ---------------------------------------------------------------- reading

// An open dictionary file and how much of it is left; closes on every path.
class reader {
  public:
    // A quiet reader leaves the error stack alone.
    explicit reader(const char* path, bool quiet = false) : path_(path), quiet_(quiet) {
        fh_ = plat::file_layer().open(path, plat::f_read);
        if (fh_ < 0) return;
        int64_t end = plat::file_layer().seek(fh_, 0, plat::seek_end);
        // When the size cannot be found or the file cannot be wound back, the size counts as 0 and
        // the first read fails.
        if (end < 0 || plat::file_layer().seek(fh_, 0, plat::seek_set) != 0) end = 0;
        size_ = left_ = end;
    }
    ~reader() {
        if (fh_ >= 0) plat::file_layer().close(fh_);
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    bool is_open() const { return fh_ >= 0; }
    int64_t left() const { return left_; }
    int64_t position() const { return size_ - left_; }

    bool read(void* buffer, int64_t size) {
        // The size is checked against what is left before the file is touched, and left_ shrinks
        // only after a complete read. position() relies on this.
        if (size < 0 || size > left_) return false;
        long got = bigread(fh_, buffer, static_cast<long>(size));
        if (got != size) return false;
        left_ -= size;
        return true;
    }

    // Reports a fault under the reader's name with the path.
    int fail(int code) const {
        if (!quiet_) err_set(read_name, code, path_, nullptr);
        return code;
    }

  private:
    // Borrowed, so the path must outlive the reader.
    const char* path_;
    bool quiet_;
    int fh_ = -1;
    int64_t size_ = 0;
    int64_t left_ = 0;
};

// The banner up to and including its NUL, and the stored form it names.
int read_banner(reader& in, dd_form* form) {
    char banner[dd_banner_limit];
    int length = 0;
    // The banner's length is not stored, so it is read byte by byte up to the NUL. This leaves the
    // file exactly at the header block.
    for (;;) {
        // Tested before each read, so a banner of 1500 bytes with its NUL is accepted and one
        // without a NUL by then is refused.
        if (length == dd_banner_limit) return in.fail(ERR_CONTENT);
        if (!in.read(&banner[length], 1)) return in.fail(ERR_READ);
        if (banner[length++] == '\0') break;
    }
    const char* z =
        static_cast<const char*>(std::memchr(banner, ctrl_z, static_cast<size_t>(length)));
    if (!z) return in.fail(ERR_CONTENT);
    // The byte after Ctrl-Z is always inside the banner, because the last byte read is the NUL.
    // That NUL also ends the tag for strcmp.
    const char* tag = z + 1;
    // An empty tag means the oldest form and "A" with nine blanks the old one. Any other tag is
    // taken as current, including the "A2" that banner_text writes.
    if (*tag == '\0')
        *form = dd_form::oldest;
    else if (std::strcmp(tag, "A         ") == 0)
        *form = dd_form::old;
    else
        *form = dd_form::current;
    return 0;
}

// Cuts a label right after its first ':' within its first 29 characters.
void cut_label(char* label) {
    const char* colon = static_cast<const char*>(std::memchr(label, ':', dd_label_size - 1));
    // A colon at the last place searched puts the NUL in the label's final byte, so the write
    // stays inside the array. For example, "KB:xyz" becomes "KB:".
    if (colon) label[colon - label + 1] = '\0';
}

void release_fields(dd_field* fields, int count) {
    // What the fields hold goes first, while the array that points to it still exists.
    dd_free_fields(count, fields);
    std::free(fields);
}

// One field record into `field`.
int read_field(reader& in, dd_form form, std::vector<unsigned char>& buffer, dd_field* field) {
    // The older forms store no length, and their records all have this fixed size. Only the
    // current form puts a length word before the body.
    int32_t length = dd_old_field_body_size;
    if (form == dd_form::current) {
        unsigned char word[4];
        if (!in.read(word, 4)) return in.fail(ERR_READ);
        swap_copy_int(&length, word);
        // This also refuses negative lengths, which would otherwise turn into huge sizes in the
        // casts below.
        if (length < dd_field_body_size) return in.fail(ERR_CONTENT);
    }
    // Checked before the buffer grows, so a damaged length cannot ask for more memory than the
    // file has bytes left.
    if (length > in.left()) return in.fail(ERR_READ);
    if (buffer.size() < static_cast<size_t>(length)) buffer.resize(static_cast<size_t>(length));
    if (!in.read(buffer.data(), length)) return in.fail(ERR_READ);
    dd_decode_field_body(buffer.data(), form, field);
    cut_label(field->label);
    if (form == dd_form::current && field->kind == DD_TEXT && field->choice_count > 0) {
        // The end comes from this record's length, not from the buffer's size: the buffer never
        // shrinks and may still hold bytes of a longer, earlier record.
        const unsigned char* end = buffer.data() + length;
        if (!dd_unpack_choices(buffer.data() + dd_field_body_size, end, &field->choices,
                               field->choice_count)) {
            // read_fields releases the failing field along with the others, so its count must not
            // promise choices that were never unpacked.
            field->choice_count = 0;
            return in.fail(ERR_CONTENT);
        }
    }
    return 0;
}

int read_fields(reader& in, dd_form form, int count, dd_field** out) {
    *out = nullptr;
    if (count == 0) return 0;
    // Every field record takes at least a body; a count the rest of the file
    // cannot hold means the file ends inside the fields.
    int64_t smallest = form == dd_form::current ? 4 + dd_field_body_size : dd_old_field_body_size;
    // Dividing what is left, rather than multiplying the count, avoids an overflow with a huge
    // count. The caller has already refused negative ones.
    if (in.left() / smallest < count) return in.fail(ERR_READ);
    // Zeroed memory lets release_fields run over a field that was only partly read.
    auto* fields =
        static_cast<dd_field*>(std::calloc(static_cast<size_t>(count), sizeof(dd_field)));
    if (!fields) {
        err_set(read_name, ERR_MEMORY, nullptr, nullptr);
        return ERR_MEMORY;
    }
    std::vector<unsigned char> buffer(dd_banner_limit);
    for (int i = 0; i < count; ++i) {
        if (int code = read_field(in, form, buffer, &fields[i])) {
            // The count i + 1 includes the field that failed, since it may already hold something.
            release_fields(fields, i + 1);
            return code;
        }
    }
    *out = fields;
    return 0;
}

int read_boxes(reader& in, int count, dd_index_entry** out) {
    *out = nullptr;
    if (count == 0) return 0;
    // Box records have a fixed size, so this check is exact and all of them can be read in one go.
    if (in.left() / dd_box_size < count) return in.fail(ERR_READ);
    std::vector<unsigned char> records(static_cast<size_t>(count) * dd_box_size);
    if (!in.read(records.data(), static_cast<int64_t>(records.size()))) return in.fail(ERR_READ);
    auto* boxes = static_cast<dd_index_entry*>(
        std::calloc(static_cast<size_t>(count), sizeof(dd_index_entry)));
    if (!boxes) {
        err_set(read_name, ERR_MEMORY, nullptr, nullptr);
        return ERR_MEMORY;
    }
    for (int i = 0; i < count; ++i)
        dd_decode_box(&records[static_cast<size_t>(i) * dd_box_size], &boxes[i]);
    *out = boxes;
    return 0;
}

// ---------------------------------------------------------------- writing

std::string banner_text() {
    char banner[dd_banner_size + 1];
    std::snprintf(banner, sizeof banner,
                  "Holmvetric, a Division of Brenmoor%c%c             DATA DICTIONARY 1.0%c%c%c%s",
                  13, 10, 13, 10, 26, "A2        ");
    // The text has 81 characters and the 82nd byte taken is the NUL at which read_banner stops. A
    // change to the text's length needs the same change in dd_banner_size.
    return std::string(banner, dd_banner_size); // NUL included
}

// The whole file in memory; false with the error set when a field cannot be
// stored.
bool build_file(const dd_header& header, const dd_field* fields, const dd_index_entry* boxes,
                std::vector<unsigned char>& out) {
    // An array may be null only when its count is 0.
    if (header.field_count < 0 || header.box_count < 0 || (header.field_count > 0 && !fields) ||
        (header.box_count > 0 && !boxes)) {
        err_set(write_name, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    std::string banner = banner_text();
    out.assign(banner.begin(), banner.end());
    // Places are kept as offsets, because each resize may move the storage. Pointers into it are
    // taken only after the resize.
    size_t at = out.size();
    out.resize(at + dd_header_block_size);
    dd_encode_header(header, &out[at]);
    for (int i = 0; i < header.field_count; ++i) {
        const dd_field& field = fields[i];
        // The stored length covers the body and the packed choices but not its own four bytes,
        // which is why the limit check adds 4.
        int32_t length = dd_field_body_size + dd_choices_size(field);
        // A field record longer than readers accept is refused before anything
        // is written, so the file on disk stays as it was.
        if (4 + static_cast<int64_t>(length) > dd_max_field_record) {
            char code[dd_code_size + 1];
            std::snprintf(code, sizeof code, "%s", field.code);
            err_set(write_name, ERR_ARGUMENT, code, nullptr);
            return false;
        }
        at = out.size();
        out.resize(at + 4 + static_cast<size_t>(length));
        swap_copy_int(&out[at], &length);
        dd_encode_field_body(field, &out[at + 4]);
        unsigned char* choices = &out[at + 4 + dd_field_body_size];
        if (field.kind == DD_TEXT && field.choice_count > 0)
            dd_pack_choices(&choices, field.choices, field.choice_count);
    }
    for (int i = 0; i < header.box_count; ++i) {
        at = out.size();
        out.resize(at + dd_box_size);
        dd_encode_box(boxes[i], &out[at]);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- public

int rd_dd_file(const char* path, dd_header* header, dd_field** fields, dd_index_entry** boxes) {
    reader in(path);
    if (!in.is_open()) return in.fail(ERR_OPEN);
    dd_form form;
    if (int code = read_banner(in, &form)) return code;
    int size = form == dd_form::current ? dd_header_block_size : dd_old_header_block_size;
    // Sized for the current form's block, while only the bytes that the file's form has are read
    // and decoded.
    unsigned char block[dd_header_block_size];
    if (!in.read(block, size)) return in.fail(ERR_READ);
    // From here on the caller's header holds the file's values even if a later step fails. load
    // clears the counts for that reason.
    dd_decode_header(block, size, header);
    if (!fields) return 0;
    // read_fields and read_boxes rely on counts that are not negative.
    if (header->field_count < 0 || header->box_count < 0) return in.fail(ERR_CONTENT);
    dd_field* read_f = nullptr;
    dd_index_entry* read_b = nullptr;
    if (int code = read_fields(in, form, header->field_count, &read_f)) return code;
    if (int code = read_boxes(in, header->box_count, &read_b)) {
        // The fields are not yet handed out at this point, so a failure in the boxes has to
        // release them here.
        release_fields(read_f, header->field_count);
        return code;
    }
    *fields = read_f;
    if (boxes)
        *boxes = read_b;
    else
        std::free(read_b);
    return 0;
}

namespace {

int load(const char* path, dd_header* header, dd_field** fields, dd_index_entry** boxes,
         int32_t** position_order) {
    // The header's count must still describe the old array here, so the release comes before the
    // counts are cleared. A header passed in for the first time needs a count that matches its
    // fields.
    release_fields(*fields, header->field_count);
    std::free(*boxes);
    *fields = nullptr;
    *boxes = nullptr;
    header->field_count = 0;
    header->box_count = 0;
    header->spare_count = 0;

    dd_field* read_f = nullptr;
    dd_index_entry* read_b = nullptr;
    if (int code = rd_dd_file(path, header, &read_f, &read_b)) {
        // Counts that name no arrays would mislead every later walk.
        header->field_count = 0;
        header->box_count = 0;
        return code;
    }
    int count = header->field_count;
    if (count > 0) {
        display_state& d = display();
        d.reset();
        int head = 0;
        d.next = build_display_order(read_f, count, &head);
        d.head = head;
        // If memory ran out there is no order, and nothing to own.
        d.owned = d.next != nullptr;
        if (int32_t* order = build_position_order(read_f, count)) {
            std::free(*position_order);
            *position_order = order;
        }
    }
    *fields = read_f;
    *boxes = read_b;
    return 0;
}

} // namespace

void dd_read(const char* path, dd_header* header, dd_field** fields, dd_index_entry** boxes,
             int32_t** position_order) {
    // The code is dropped, so callers of this function learn of a failure from the error stack or
    // from the missing arrays.
    load(path, header, fields, boxes, position_order);
}

int dd_read_dict(const char* path, data_dict* dict) {
    dd_free(dict);
    // Without this, a failed load or a dictionary without fields would let the take below pick up
    // an order from an earlier dd_read.
    dd_display_clear();
    int code = load(path, &dict->header, &dict->fields, &dict->boxes, &dict->position_order);
    // The array now belongs to the dictionary and this thread has no display order left, until
    // dd_display_install shows it again.
    dict->display_next = dd_display_take();
    return code;
}

int dd_read_header(const char* path, dd_header* header, dd_field** fields) {
    dd_field* read_f = nullptr;
    dd_index_entry* read_b = nullptr;
    int code = rd_dd_file(path, header, &read_f, &read_b);
    std::free(read_b);
    // Unlike load, this does not release what *fields held before. On failure *fields stays
    // untouched.
    if (code == 0) *fields = read_f;
    return code;
}

int wr_dd_file(const char* path, const dd_header* header, const dd_field* fields,
               const dd_index_entry* boxes) {
    if (!header) {
        err_set(write_name, ERR_ARGUMENT, nullptr, nullptr);
        return ERR_ARGUMENT;
    }
    std::vector<unsigned char> bytes;
    // The file is built completely in memory first, so a dictionary that is refused never reaches
    // the disk. build_file has just set the error returned here.
    if (!build_file(*header, fields, boxes, bytes)) return err_code();
    std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!plat::replace_file(path, content)) {
        err_set(write_name, ERR_CREATE, path, nullptr);
        return ERR_CREATE;
    }
    return 0;
}

int dd_rewrite_header(const char* path, const dd_header* header) {
    int64_t at = 0;
    {
        // Quiet, because this function reports nothing. The enclosing block closes the file before
        // it is opened again for writing.
        reader in(path, true);
        dd_form form;
        if (!in.is_open() || read_banner(in, &form) != 0 || form != dd_form::current ||
            in.left() < dd_header_block_size)
            return -1;
        // The header block starts right after the banner, at 82 in files that wr_dd_file wrote.
        at = in.position();
    }
    unsigned char block[dd_header_block_size];
    dd_encode_header(*header, block);
    plat::file_ops& io = plat::file_layer();
    int fh = io.open(path, plat::f_readwrite);
    if (fh < 0) return -1;
    // Only the first dd_header_written_size bytes are replaced, and what follows them in the file
    // stays as it is.
    bool ok = io.seek(fh, at, plat::seek_set) == at &&
              bigwrite(fh, block, dd_header_written_size) == dd_header_written_size;
    // The close stands before the && so that it also runs after a failed write. A failed close
    // counts as a failure too.
    ok = io.close(fh) == 0 && ok;
    return ok ? 0 : -1;
}

int dd_upgrade_numeric(dd_header* header, dd_field* fields) {
    // Index 4 is the highest one changed, hence at least five fields. Once changed, field 1 is no
    // longer text, so a second call returns 0 and changes nothing.
    if (!header || !fields || header->kind != DD_WELL || header->field_count < 5 ||
        fields[1].kind != DD_TEXT)
        return 0;
    auto make_real = [](dd_field& f, double max, double min, int decimals) {
        // The choice list goes with the text kind, so it is released as the field becomes a real
        // one.
        dd_free_choices(&f);
        f.kind = DD_REAL;
        f.real_max = max;
        f.real_min = min;
        f.decimals = decimals;
    };
    make_real(fields[1], 100000.0, -100000.0, 3);
    make_real(fields[3], 1000.0, -1000.0, 2);
    make_real(fields[4], 1000.0, -1000.0, 2);
    return 1;
}

const int32_t* dd_display_next() {
    // The array stays with its owner, so the pointer must not be freed or kept past the next
    // change of this thread's order.
    return display().next;
}
int dd_display_head() {
    return display().head;
}

int32_t* dd_display_take() {
    display_state& d = display();
    if (!d.owned) return nullptr;
    int32_t* next = d.next;
    // Cleared by hand, because reset() would free the array that is being handed over.
    d.next = nullptr;
    d.head = 0;
    d.owned = false;
    return next;
}

void dd_display_install(const data_dict* dict) {
    display_state& d = display();
    d.reset();
    if (!dict || !dict->display_next || dict->header.field_count <= 0) return;
    // reset() left owned false, so the array stays the dictionary's, and the dictionary must
    // outlive its use here.
    d.next = dict->display_next;
    d.head = dd_display_find_head(dict->display_next, dict->header.field_count);
}

void dd_display_clear() {
    display().reset();
}

int dd_display_find_head(const int32_t* next, int count) {
    if (!next || count <= 0) return 0;
    std::vector<bool> is_successor(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i)
        if (next[i] >= 0 && next[i] < count) is_successor[static_cast<size_t>(next[i])] = true;
    for (int i = 0; i < count; ++i)
        if (!is_successor[static_cast<size_t>(i)]) return i;
    return 0;
}
