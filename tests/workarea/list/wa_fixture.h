// Shared fixtures of the work-area list tests: a settings root with a
// data-dictionary folder, a work-area folder, answered message boxes,
// dictionaries and lists made by the tests, and an in-memory stand-in for
// well and cross-section files.
#pragma once
#include "platform/ui/message_box.h"
#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/wa_item_files.h"
#include "workarea/list/workarea_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace watest {

// Wraps the field end character in a string, so that it can be joined with + like the other parts.
inline std::string del() {
    return std::string(1, wa_field_end);
}

// "[M<label><name>DEL MTYPE:<type>DEL MFILENAME:<file>DEL" + extra + "]"
inline std::string entry(const char* label, const std::string& name, const std::string& type,
                         const std::string& file, const std::string& extra = "") {
    // The labels passed in carry their own colon, as in "WELLNAME:". Text in extra must already be
    // ended fields, as field() makes them, because only the closing bracket follows.
    return "[M" + std::string(label) + name + del() + "MTYPE:" + type + del() +
           "MFILENAME:" + file + del() + extra + "]";
}

inline std::string field(char presence, const std::string& label, const std::string& value) {
    return presence + label + value + del();
}

// Writes the low byte first whatever the host's order: 300, which is 0x012C, becomes 2C 01.
inline std::string le16(int16_t v) {
    std::string s(2, '\0');
    s[0] = static_cast<char>(v & 0xff);
    s[1] = static_cast<char>((v >> 8) & 0xff);
    return s;
}

inline std::string le32(int32_t v) {
    std::string s(4, '\0');
    // The value is shifted as unsigned, so a negative number yields its two's complement bytes: -1
    // gives four bytes of FF.
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return s;
}

// Reverses le32, starting at the highest byte. The string must hold four bytes from o on, because
// operator[] does not check. The cast to unsigned char keeps bytes of 0x80 and above from being
// sign-extended into the rest.
inline int32_t at32(const std::string& b, size_t o) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[o + i]);
    return static_cast<int32_t>(v);
}

inline int16_t at16(const std::string& b, size_t o) {
    return static_cast<int16_t>(static_cast<unsigned char>(b[o]) |
                                (static_cast<unsigned char>(b[o + 1]) << 8));
}

// The bytes of a list of any version, written by hand.
inline std::string list_bytes(const std::string& tag, const std::vector<std::string>& entries,
                              int width = 4) {
    // The layout is the banner, a zero byte, the width of the count in two bytes, the count in
    // that many bytes, then the entries, each behind a two-byte length. With width 2 and three
    // entries, the bytes after the zero are 02 00 03 00.
    std::string out = wa_banner(tag.c_str());
    out += '\0';
    out += le16(static_cast<int16_t>(width));
    // A width other than 2 still writes a four-byte count, so callers should pass 2 or 4 to keep
    // the header consistent.
    out += width == 2 ? le16(static_cast<int16_t>(entries.size()))
                      : le32(static_cast<int32_t>(entries.size()));
    for (const auto& e : entries)
        out += le16(static_cast<int16_t>(e.size())) + e;
    return out;
}

// The check is non-fatal, so after a fault the test goes on with whatever the image then holds.
inline wa_list_image decode(const std::string& bytes) {
    wa_list_image image;
    EXPECT_EQ(wa_decode_list(bytes, &image), wa_fault::none);
    return image;
}

// Code and label are cut to fit their arrays. The position doubles as the entry row, and a
// position of 0 means the field has none.
inline dd_field dd_text_field(const char* code, const char* label, int width, int position) {
    dd_field f{};
    std::snprintf(f.code, sizeof f.code, "%s", code);
    std::snprintf(f.label, sizeof f.label, "%s", label);
    f.width = width;
    f.entry_row = position;
    f.entry_column = 1;
    f.has_position = position > 0;
    f.position = position;
    f.decimals = 2;
    return f;
}

// A dictionary with the five standard fields and the given further ones.
inline data_dict make_dict(const char* title, int kind, const std::vector<dd_field>& extra = {}) {
    // The caller owns the result and releases it with dd_free. The five standard fields take
    // positions 1 to 5, so further fields start at 6.
    data_dict d{};
    d.header.rows = 10;
    d.header.columns = 60;
    d.header.kind = kind;
    std::snprintf(d.header.title, sizeof d.header.title, "%s", title);
    std::vector<dd_field> all = {dd_text_field("WELLNAME:", "WELLNAME:", 40, 1),
                                 dd_text_field("KB:", "KB:", 10, 2),
                                 dd_text_field("KB_UNITS:", "KB_UNITS:", 1, 3),
                                 dd_text_field("LONGITUDE:", "LONGITUDE:", 14, 4),
                                 dd_text_field("LATITUDE:", "LATITUDE:", 14, 5)};
    all[0].mandatory = 1;
    for (const auto& f : extra)
        all.push_back(f);
    d.header.field_count = static_cast<int32_t>(all.size());
    // The arrays are C allocations because data_dict holds raw pointers; the local vector is gone
    // once this returns.
    d.fields = static_cast<dd_field*>(std::calloc(all.size(), sizeof(dd_field)));
    std::memcpy(d.fields, all.data(), all.size() * sizeof(dd_field));
    // One slot more than the fields leaves room for the closing -1: six fields give 0 to 5 and
    // then -1. The order follows the vector, not the position numbers.
    d.position_order = static_cast<int32_t*>(std::calloc(all.size() + 1, sizeof(int32_t)));
    for (size_t i = 0; i < all.size(); ++i)
        d.position_order[i] = static_cast<int32_t>(i);
    d.position_order[all.size()] = -1;
    return d;
}

inline void write_dict(const std::string& path, const char* title, int kind,
                       const std::vector<dd_field>& extra = {}) {
    data_dict d = make_dict(title, kind, extra);
    // ASSERT_EQ needs a function returning void. A failure ends this helper but not the test that
    // called it.
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    dd_free(&d);
}

// Copies both strings, cut to their arrays. The code is kept as given, so tests can pass it with
// or without a colon.
inline ddinfo_entry attr(const char* code, const char* value) {
    ddinfo_entry e{};
    std::snprintf(e.code, sizeof e.code, "%s", code);
    std::snprintf(e.value, sizeof e.value, "%s", value);
    return e;
}

// Well and cross-section files in memory, by path.
class fake_items : public wa_item_files {
  public:
    // The has_ flags separate a record that is absent from one that is empty, and writes counts
    // the put calls made on the item.
    struct item {
        int kind = 1;
        well_info info{};
        std::vector<ddinfo_entry> db;
        bool has_db = false;
        data_dict dd{};
        bool has_dd = false;
        bool has_header = false;
        well_header header{};
        int writes = 0;
    };
    ~fake_items() override {
        for (auto& [path, it] : items)
            dd_free(&it.dd);
    }
    item& add(const std::string& path, int kind) {
        // Paths are normalised here and in find(), so two spellings such as wa/./x and wa/x reach
        // the same item.
        item& it = items[std::filesystem::path(path).lexically_normal().string()];
        it.kind = kind;
        return it;
    }
    item* find(const std::string& path) {
        auto at = items.find(std::filesystem::path(path).lexically_normal().string());
        return at == items.end() ? nullptr : &at->second;
    }
    // An unknown path and a known path of another kind fail alike, with -1 and an error on the
    // stack. A handle is an index into handles, so 0 is valid.
    int open(const char* path, int kind, bool) override {
        item* it = find(path);
        if (!it || it->kind != kind) {
            err_set("fake_open", ERR_OPEN, path, nullptr);
            return -1;
        }
        handles.push_back(it);
        ++opens;
        return static_cast<int>(handles.size() - 1);
    }
    // Just counts, leaving the handle in place so that the indexes given out before stay right.
    // Comparing opens with closes shows whether every open was paired.
    void close(int, int) override { ++closes; }
    bool get_info(int h, well_info* info) override {
        *info = handles[h]->info;
        return true;
    }
    bool put_info(int h, well_info* info) override {
        handles[h]->info = *info;
        ++handles[h]->writes;
        return true;
    }
    bool get_db(int h, int, std::vector<ddinfo_entry>* list) override {
        if (!handles[h]->has_db) return false;
        *list = handles[h]->db;
        return true;
    }
    bool put_db(int h, int, const std::vector<ddinfo_entry>& list) override {
        handles[h]->db = list;
        handles[h]->has_db = true;
        ++handles[h]->writes;
        return true;
    }
    bool get_dd(int h, int, data_dict* dict) override {
        if (!handles[h]->has_dd) return false;
        // The caller gets its own arrays and must release them; freeing them does not touch the
        // stored dictionary.
        copy_dict(handles[h]->dd, dict);
        return true;
    }
    bool put_dd(int h, int, const data_dict& dict) override {
        // copy_dict overwrites its target without releasing it, so the old arrays have to go
        // first.
        dd_free(&handles[h]->dd);
        copy_dict(dict, &handles[h]->dd);
        handles[h]->has_dd = true;
        ++handles[h]->writes;
        return true;
    }
    well_header* get_header(int h) override {
        if (!handles[h]->has_header) return nullptr;
        auto* copy = static_cast<well_header*>(std::calloc(1, sizeof(well_header)));
        *copy = handles[h]->header;
        // These pointers would still belong to the stored item, so the copy drops them; releasing
        // the copy then cannot free the item's blocks.
        copy->loc_blocks = nullptr;
        copy->loc_list = nullptr;
        copy->run_count = 0;
        return copy;
    }
    // Gives a predictable id from the first attribute: a value of W1 gives GEN-W1, and an empty
    // list gives GEN-.
    bool gen_wellid(const data_dict&, const std::vector<ddinfo_entry>& list,
                    std::string* id) override {
        *id = "GEN-" + std::string(list.empty() ? "" : list[0].value);
        return true;
    }

    static void copy_dict(const data_dict& from, data_dict* to) {
        *to = data_dict{};
        to->header = from.header;
        int n = from.header.field_count;
        // At least one element is requested, because calloc of zero may return null.
        to->fields = static_cast<dd_field*>(std::calloc(n > 0 ? n : 1, sizeof(dd_field)));
        if (from.fields && n > 0) std::memcpy(to->fields, from.fields, n * sizeof(dd_field));
        // The block copy also duplicated the choice pointers. Left in, both dictionaries would own
        // the same choices and release them twice.
        for (int i = 0; i < n; ++i) {
            to->fields[i].choices = nullptr;
            to->fields[i].choice_count = 0;
        }
        to->position_order = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
        // A source without an order gets the plain one, 0 to n - 1.
        for (int i = 0; i < n; ++i)
            to->position_order[i] = from.position_order ? from.position_order[i] : i;
        to->position_order[n] = -1;
    }

    // A map keeps its elements in place as it grows, so references from add() and the pointers in
    // handles stay valid.
    std::map<std::string, item> items;
    std::vector<item*> handles;
    int opens = 0, closes = 0;
};

// A work area with a settings root, a data-dictionary folder and answered
// message boxes.
class work_area : public ::testing::Test {
  protected:
    void SetUp() override {
        byte_order_detect();
        err_clear();
        // Both folder names end in a slash because the tests append file names directly.
        dd_dir = (dir.path() / "dd").string() + "/";
        wa_dir = (dir.path() / "wa").string() + "/";
        std::filesystem::create_directories(dd_dir);
        std::filesystem::create_directories(wa_dir);
        write_sys_ini_key("K47", "DATA_DICT_PATH", dd_dir.c_str(), nullptr);
        wa_dd_folder_reset();
        // Records a box and answers at once, so no test waits for a user. Queued answers are used
        // front first, and an empty queue answers OK.
        plat::set_message_box_handler([this](const plat::message_box_request& r) -> int {
            boxes.push_back(r);
            if (answers.empty()) return plat::id_ok;
            int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        plat::set_message_box_handler({});
        // Detaches a fake that a test may have installed, so the next test does not reach an
        // object that no longer exists.
        wa_set_items(nullptr);
        wa_dd_folder_reset();
        err_clear();
    }
    std::string list_path() const { return wa_dir + wa_list_name; }
    std::string list_file() const { return fwtest::read_bytes(list_path()); }
    wa_list_image list_image() const { return decode(list_file()); }
    void put_list(const std::string& bytes) { fwtest::write_bytes(list_path(), bytes); }

    fwtest::temp_settings_root settings;
    fwtest::scratch_dir dir;
    std::string dd_dir, wa_dir;
    std::vector<plat::message_box_request> boxes;
    std::deque<int> answers;
};

} // namespace watest
