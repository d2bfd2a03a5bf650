/*
 * Makes the list entries of imported files and puts them into a folder's list in one rewrite. load
 * proves that the list can be read and fixes folder and kind, but drops the image it read; add
 * turns a file into an entry text through wa_batch_entry; write_back replaces or appends these
 * texts in the image that wa_list_surgery hands to its callback. texts_ and files_ run in
 * parallel, so both must grow and be cleared together.
 */
#include "workarea/importing/wa_import_batch.h"

#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/wa_surgery.h"

#include <cstdio>

namespace {

constexpr const char* batch_name = "Import Utility";

// The position of the kind's entry for the file (ignoring case), or -1.
int entry_of_file(const std::vector<wa_entry>& entries, const char* label, const std::string& file) {
    wa_entry_head head;
    for (size_t i = 0; i < entries.size(); ++i) {
        // An entry of another kind that names the same file is passed over, so a well does not
        // replace a cross section.
        if (!wa_entry_is(entries[i], label)) continue;
        wa_parse_entry(entries[i], &head);
        if (wa_equal_nocase(wa_trim(head.file), file)) return int(i);
    }
    return -1;
}

void coordinates_tail(wa_entry& text, const well_header* header) {
    char tail[200];
    if (header)
        std::snprintf(tail, sizeof tail, "OLatitude:%f   %cOLongitude:%f   %c]", header->longitude,
                      wa_field_end, header->latitude, wa_field_end);
    else
        std::snprintf(tail, sizeof tail, "OLatitude:0.00   %cOLongitude:0.00   %c]", wa_field_end,
                      wa_field_end);
    // The entry's closing bracket comes off first because the tail brings its own.
    if (!text.empty() && text.back() == ']') text.pop_back();
    text += tail;
}

} // namespace

wa_entry wa_batch_entry(int kind, const std::string& name, const std::string& type,
                        const std::string& file, const std::vector<ddinfo_entry>& list,
                        const data_dict* dict, const well_header* header) {
    data_dict own{};
    const data_dict* use = dict;
    std::vector<ddinfo_entry> values = list;
    if (!values.empty() && (!dict || dict->header.field_count <= 0 || !dict->fields)) {
        std::string path = wa_item_path(wa_dd_folder(), wa_trim(type));
        if (path.empty() || dd_read_dict((path + ".ddx").c_str(), &own) != 0) {
            // An unreadable dictionary does not fail the entry, so its fault is taken off the
            // stack.
            err_clear();
            values.clear(); // made without attributes
        }
        use = &own;
    }
    int32_t no_order[1] = {-1};
    const bool with_fields = !values.empty() && use && use->fields;
    wa_entry text = make_dd_wa(kind, name.c_str(), type.c_str(), file.c_str(), values.data(),
                               with_fields ? use->fields : nullptr,
                               with_fields && use->position_order ? use->position_order : no_order,
                               kind == WA_DICT ? 0 : int(values.size()));
    // Freed only now, because make_dd_wa reads the fields through use, which may point at own.
    // When own was not needed it is still all zero from its initialisation.
    dd_free(&own);
    if (kind == WA_WELL) coordinates_tail(text, header);
    return text;
}

bool wa_import_batch::load(const std::string& folder, int kind) {
    loaded_ = false;
    texts_.clear();
    files_.clear();
    if (!plat::path_exists(wa_list_path(folder.c_str()))) return false;
    wa_list_image image;
    if (!wa_read_list(folder.c_str(), &image)) {
        err_clear();
        return false;
    }
    folder_ = folder;
    kind_ = kind;
    loaded_ = true;
    return true;
}

void wa_import_batch::add(const std::string& name, const std::string& type, const std::string& file,
                          const std::vector<ddinfo_entry>& list, const data_dict* dict,
                          const well_header* header) {
    texts_.push_back(wa_batch_entry(kind_, name, type, file, list, dict, header));
    files_.push_back(file);
}

bool wa_import_batch::write_back() {
    replaced_ = appended_ = 0;
    if (!loaded_ || texts_.empty()) return true;
    const char* label = wa_kind_label(kind_);
    int replaced = 0, appended = 0;
    wa_temp_policy policy{"workarea.tmp", true, true};
    wa_surgery_result r = wa_list_surgery(folder_.c_str(), policy, [&](wa_list_image& image) {
        replaced = appended = 0;
        for (size_t i = 0; i < texts_.size(); ++i) {
            // The search runs on the image as changed so far: a new file added twice counts once
            // as appended and once as replaced, and one entry stays.
            int same = entry_of_file(image.entries, label, files_[i]);
            // A replaced entry moves to the end: A, B, C with a new B becomes A, C, B.
            if (same >= 0) image.entries.erase(image.entries.begin() + same);
            (same >= 0 ? replaced : appended)++;
            image.entries.push_back(texts_[i]);
        }
        return true;
    });
    if (r != wa_surgery_result::done) {
        // A fault already on the stack is kept; this general one is set when there is none.
        if (!err_code())
            err_set(batch_name, ERR_WRITE, "The work area list could not be rewritten.",
                    wa_list_path(folder_.c_str()).c_str());
        // The texts stay waiting, so files() still names them and write_back can be called again.
        return false;
    }
    replaced_ = replaced;
    appended_ = appended;
    texts_.clear();
    files_.clear();
    return true;
}
