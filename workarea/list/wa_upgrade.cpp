/*
 * Brings an old work-area list up to the current version in memory and updates the dictionary and
 * item files its entries name. wa_upgrade_image picks a step by the image's tag, and each step
 * sets the tag that decides what runs next: the oldest lists pass through oldest_step and then
 * a_step, while A1 lists need a1_step alone. Publishing the changed image is left to the caller.
 * The dictionary and item helpers clear the error stack when a file cannot be used and go on, so
 * one bad file does not stop the upgrade of the others.
 */
#include "workarea/list/wa_upgrade.h"

#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/wa_item_files.h"
#include "workarea/list/wa_rebuild.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t npos = std::string::npos;

// The letter is only a hint, since a value can also hold a comma followed by O or M;
// field_terminator checks it against the next colon.
bool starts_field(const std::string& text, size_t comma) {
    return comma + 1 < text.size() && (text[comma + 1] == 'O' || text[comma + 1] == 'M');
}

// The comma that ends the field whose label ends at `colon`, or npos.
size_t field_terminator(const std::string& text, size_t colon) {
    size_t candidate = text.find(',', colon + 1);
    if (candidate == npos) return npos;
    size_t next_colon = text.find(':', candidate + 1);
    size_t next_comma = text.find(',', candidate + 1);
    // No label follows, so this is the last field and the last comma of the entry ends it,
    // whatever commas its value holds.
    if (next_colon == npos) return text.rfind(',');
    if (next_comma == npos || next_colon < next_comma) return candidate;
    // Commas inside the value: the field ends at the last comma before the
    // label of the field that follows.
    size_t found = next_comma;
    while (found != npos && !starts_field(text, found))
        found = text.find(',', found + 1);
    if (found == npos) return text.rfind(',');
    // Going back from the next colon corrects a false stop: in "A,B,Oslo,MTYPE:" the scan halts at
    // the comma before Oslo, and the last comma before the colon is the one in front of MTYPE.
    next_colon = text.find(':', found);
    return next_colon == npos ? text.rfind(',') : text.rfind(',', next_colon);
}

// The stored texts are fixed arrays that may be full to the last byte, so strnlen bounds the
// search for the NUL.
std::string trimmed(const char* text, size_t size) {
    return std::string(wa_trim(std::string_view(text, strnlen(text, size))));
}

// The settings' data-dictionary folder, read afresh.
std::string fresh_dd_folder() {
    char value[1024] = {};
    char checked[1024] = {};
    read_sys_ini_key("K47", "DATA_DICT_PATH", "", value, sizeof value);
    // A folder that fails the check gives an empty string, and its error is cleared so that it is
    // not taken for a failure of the upgrade.
    if (validate_path2(value, checked, sizeof checked) != 0) {
        err_clear();
        return {};
    }
    return checked;
}

void oldest_step(wa_list_image& image) {
    for (wa_entry& e : image.entries)
        wa_convert_commas(e);
    image.tag = wa_tag_a;
}

void sync_item_dd(const char* folder, const wa_entry_head& head, int kind,
                  const wa_list_image* list);

// Changes files, not entries. The tag goes straight to the current one, so a1_step does not run
// after this step.
void a_step(wa_list_image& image, const char* folder) {
    std::string dd_folder = wa_dd_folder();
    err_clear();
    wa_entry_head head;
    for (const wa_entry& e : image.entries) {
        wa_parse_entry(e, &head);
        if (std::strcmp(head.label, "DADINAME:") == 0) wa_upgrade_dd_file(head, dd_folder);
    }
    for (const wa_entry& e : image.entries) {
        wa_parse_entry(e, &head);
        // The dictionary entries are looked for in the list being upgraded:
        // the file on disk still holds the entries as they were.
        if (std::strcmp(head.label, "WELLNAME:") == 0) sync_item_dd(folder, head, WA_WELL, &image);
        if (std::strcmp(head.label, "XSECNAME:") == 0) sync_item_dd(folder, head, WA_XSEC, &image);
    }
    image.tag = wa_tag_current;
}

void a1_step(wa_list_image& image, const char* folder) {
    std::string dd_folder = fresh_dd_folder();
    wa_entry_head head;
    for (wa_entry& e : image.entries) {
        wa_parse_entry(e, &head);
        if (std::strcmp(head.label, "WELLNAME:") != 0) continue;
        wa_entry rebuilt = UpdateWAList(head.file, dd_folder.c_str(), folder);
        // An empty result means the rebuild failed; the old entry then stays, so no well drops out
        // of the list.
        if (!rebuilt.empty()) e = std::move(rebuilt);
    }
    image.tag = wa_tag_current;
}

// The dictionary entry of a title in the list: 0 or 1 entries.
bool listed_dict(const wa_list_image& list, const std::string& title, wa_entry_head* found) {
    // Each dictionary entry passed over is parsed into *found too, so its fields mean something
    // only when true is returned.
    for (const wa_entry& e : list.entries) {
        if (!wa_entry_is(e, "DADINAME:")) continue;
        wa_parse_entry(e, found);
        if (wa_equal_nocase(found->name, title)) return true;
    }
    return false;
}

// Brings an item's stored dictionary in line with the listed dictionary of
// the same title. `kind` selects the well or cross-section records; the
// dictionary entries come from `list`, or from the folder's list on disk.
void sync_item_dd(const char* folder, const wa_entry_head& head, int kind,
                  const wa_list_image* list) {
    std::string path = wa_item_path(folder ? folder : "", head.file);
    if (path.empty()) return;
    wa_item_files& items = wa_items();
    int h = items.open(path.c_str(), kind, true);
    if (h < 0) {
        err_clear();
        return;
    }
    data_dict stored{};
    if (!items.get_dd(h, kind, &stored)) {
        err_clear();
        items.close(h, kind);
        return;
    }
    std::string title = kind == WA_WELL
                            ? trimmed(stored.header.title, sizeof stored.header.title)
                            : std::string(stored.header.title,
                                          strnlen(stored.header.title, sizeof stored.header.title));
    wa_entry_head listed;
    data_dict fresh{};
    std::string dict_path;
    bool found = list ? listed_dict(*list, title, &listed)
                      : wa_list_read(folder, WA_DICT, title.c_str(), nullptr, &listed);
    if (found)
        dict_path = wa_item_path(folder, listed.file);
    // A listed dictionary that cannot be read is treated like one that is not listed: the item
    // keeps its own, brought up to date if needed.
    if (!dict_path.empty() && dd_read_dict(dict_path.c_str(), &fresh) == 0) {
        std::vector<ddinfo_entry> old_list;
        items.get_db(h, kind, &old_list);
        err_clear();
        std::vector<ddinfo_entry> new_list = dd_remap_entries(stored, fresh, old_list);
        // The attributes are laid out for the new dictionary, so they are stored only once that
        // dictionary has been.
        if (items.put_dd(h, kind, fresh)) items.put_db(h, kind, new_list);
    } else if (dd_upgrade_numeric(&stored.header, stored.fields)) {
        items.put_dd(h, kind, stored);
    }
    err_clear();
    dd_free(&fresh);
    dd_free(&stored);
    items.close(h, kind);
}

} // namespace

// Works from colon to colon: "[MWELLNAME:A,B,MTYPE:X,]" gets DEL after B and after X, and the
// comma between A and B stays. Each search starts behind the last terminator, and the loop ends
// when no colon is left.
void wa_convert_commas(std::string& text) {
    size_t pos = 0;
    for (;;) {
        size_t colon = text.find(':', pos);
        if (colon == npos) return;
        size_t term = field_terminator(text, colon);
        if (term == npos || term < colon) return;
        text[term] = wa_field_end;
        pos = term + 1;
    }
}

void wa_upgrade_dd_file(const wa_entry_head& head, const std::string& dd_folder) {
    std::string path = wa_item_path(dd_folder, head.file);
    if (path.empty()) return;
    dd_header header{};
    dd_field* fields = nullptr;
    dd_index_entry* boxes = nullptr;
    if (rd_dd_file(path.c_str(), &header, &fields, &boxes) != 0) {
        err_clear();
        return;
    }
    // The file is written back only when dd_upgrade_numeric reports a change, so a current
    // dictionary is left untouched.
    if (dd_upgrade_numeric(&header, fields) &&
        wr_dd_file(path.c_str(), &header, fields, boxes) != 0)
        err_clear();
    dd_free_fields(header.field_count, fields);
    std::free(fields);
    std::free(boxes);
}

// Without a list in memory the dictionary entry is looked up through wa_list_read in the folder's
// list on disk.
void wa_sync_well_dd(const char* folder, const wa_entry_head& head) {
    sync_item_dd(folder, head, WA_WELL, nullptr);
}
void wa_sync_xsec_dd(const char* folder, const wa_entry_head& head) {
    sync_item_dd(folder, head, WA_XSEC, nullptr);
}

std::vector<ddinfo_entry> dd_remap_entries(const data_dict& old_dict, const data_dict& new_dict,
                                           const std::vector<ddinfo_entry>& old_list) {
    const int new_count = new_dict.header.field_count;
    const int old_count = old_dict.header.field_count;
    std::vector<ddinfo_entry> out(static_cast<size_t>(std::max(new_count, 0)));
    auto old_value = [&](int k, ddinfo_entry& into) {
        if (k < static_cast<int>(old_list.size()))
            std::memcpy(into.value, old_list[k].value, sizeof into.value);
        // The copied bytes may lack a NUL, so the last byte is forced to one.
        into.value[sizeof into.value - 1] = '\0';
    };
    for (int j = 0; j < new_count; ++j) {
        ddinfo_entry& e = out[j];
        const dd_field& nf = new_dict.fields[j];
        // From the sixth field on, the first old field with the same label wins: if new field 7
        // has the label of old field 9, it takes old_list[9].value together with its own new code.
        // A field with no match keeps its default entry.
        int from = j < 5 ? j : -1;
        for (int k = 5; from < 0 && k < old_count; ++k)
            if (std::strcmp(old_dict.fields[k].label, nf.label) == 0) from = k;
        if (from < 0) continue;
        std::snprintf(e.code, sizeof e.code, "%.19s", nf.code);
        old_value(from, e);
    }
    return out;
}

void wa_upgrade_image(wa_list_image& image, const char* folder) {
    // The bound ends the loop even if a step failed to move the tag on.
    for (int step = 0; step < 3 && image.tag != wa_tag_current; ++step) {
        if (image.tag == wa_tag_oldest)
            oldest_step(image);
        else if (image.tag == wa_tag_a)
            a_step(image, folder);
        else if (image.tag == wa_tag_a1)
            a1_step(image, folder);
        else
            break;
    }
}
