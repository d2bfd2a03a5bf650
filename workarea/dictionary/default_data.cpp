// Default dictionaries and curve types.
//
// A default dictionary holds, one field per form line, the five general
// attributes, the system's location fields and its header codes, each group
// in a box. Its fields are in the order of the attribute lists the system's
// writer makes, so a list and the dictionary line up entry for field.
#include "workarea/dictionary/default_data.h"

#include "platform/sys/paths.h"
#include "store/base/errors.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/dictionary/location_systems.h"
#include "workarea/dictionary/well_attributes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Both columns are the same for the whole form: labels start at 2 and entries at 26, leaving 24
// columns for a label and the gap after it.
constexpr int label_column = 2;
constexpr int entry_column = 26;
constexpr int form_columns = 90;

// The well identifier of each system, made from its location fields.
struct dict_default {
    // Serves twice: the key find_default() compares and, with ".ddx" added, the file name
    // write_default_data() writes.
    const char* name;
    int32_t system;
    // (code, length) pairs in the syntax of dd_templates.h. The codes have to be those of the
    // system's location fields, since a code not found in the attribute list yields '-' characters
    // instead of a value.
    const char* wellid_template;
};

// Several names may lead to one system: wint_int and wint_itl differ in name alone. The lengths of
// a row have to add up to 27 or less, or dd_gen_wellid() cuts the end off; wint_int takes 3 + 4 +
// 6 + 4 = 17, and the well name of the last row uses all 27.
constexpr dict_default dict_defaults[] = {
    {"wcdn_nts", LOC_CDN_NTS, "T2LYY:_1_KFDOP:_3_1D38N:_1_59LKM:_3_QX3TF:_1_RGDFN:_2"},
    {"wcdn_fps", LOC_CDN_FPS, "SMPL2:_2_KFDOP:_2_RGDFN:_2_QX3TF:_2_59LKM:_3_1D38N:_2"},
    {"wcdn_pap", LOC_CDN_PAP, "RGDFN:_2_QX3TF:_4_59LKM:_6"},
    {"wcdn_twp", LOC_CDN_TWP, "RGDFN:_2_QX3TF:_2_59LKM:_3_1D38N:_2_KFDOP:_2"},
    {"wint_int", LOC_INT_INT, "XNV7V:_3_GDKW8:_4_DIOKB:_6_9KSR0:_4"},
    {"wint_itl", LOC_INT_INT, "XNV7V:_3_GDKW8:_4_DIOKB:_6_9KSR0:_4"},
    {"wint_ans", LOC_INT_ANS, "RGDFN:_5_QX3TF:_3_55L46:_1_59LKM:_4"},
    {"wsmervok", LOC_SMERVOK, "OQWRI:_4_WOLBX:_6_AHTGW:_4"},
    {"wusa_gco", LOC_USA_GCO, "RGDFN:_4_QX3TF:_4_59LKM:_4"},
    {"wusa_sap", LOC_USA_SAP, "LTWTJ:_2_S4YVB:_6_808GM:_6"},
    {"wusa_scp", LOC_USA_SCP, "LTWTJ:_2_S4YVB:_6_808GM:_6"},
    {"wusa_twp", LOC_USA_TWP, "RGDFN:_2_KFDOP:_4_59LKM:_3_1D38N:_3_QX3TF:_2"},
    {"wusa_wtx", LOC_USA_WTX, "15EG8:_4_T4H8K:_4_8YQ38:_4_2XTUK:_3"},
    {"wellname", LOC_WELLNAME, "WELLNAME:_27"},
};

constexpr char filename_template[] = "WELLNAME:_5_V_3_w_1_r_1_3_1";

// How a header slot appears on the form: its label, the DD_ kind of its entry and the entry's
// width.
struct header_label {
    loc_header_slot slot;
    const char* label;
    int kind;
    int width;
};

constexpr header_label header_labels[] = {
    {loc_header_slot::ident, "Identification:", DD_TEXT, 20},
    {loc_header_slot::td_logged, "Total Depth Logged:", DD_REAL, 10},
    {loc_header_slot::text1, "Run Name:", DD_TEXT, 31},
    {loc_header_slot::deepest_formation, "Deepest Formation:", DD_TEXT, 40},
    {loc_header_slot::operator_name, "Well Operator:", DD_TEXT, 40},
    {loc_header_slot::text4, "Run Comment:", DD_TEXT, 40},
    {loc_header_slot::uwi_api, "UWI/API:", DD_TEXT, 30},
    {loc_header_slot::value_c, "Water Depth:", DD_REAL, 10},
    {loc_header_slot::comments_first, "Comments:", DD_TEXT, 60},
    {loc_header_slot::comments_second, "Comments (cont.):", DD_TEXT, 60},
    {loc_header_slot::comments_whole, "Comments:", DD_TEXT, 60},
    {loc_header_slot::loc_description, "Location Description:", DD_TEXT, 60},
};

// A slot without a row falls back to the first row, so the order of the table matters there: such
// a slot shows as "Identification:", a text 20 wide.
const header_label& label_of(loc_header_slot slot) {
    for (const header_label& h : header_labels)
        if (h.slot == slot) return h;
    return header_labels[0];
}

// Builds the fields one form line each; `row` runs on.
class form_builder {
  public:
    // Room for every field up front: add() hands out references that must
    // stay valid while later fields are added.
    form_builder() { fields_.reserve(64); }

    // Puts a field on the current row and moves on one row. The caller may adjust the field
    // through the returned reference, which stays good as long as the reserved 64 fields are not
    // exceeded.
    dd_field& add(std::string_view code, std::string_view label, int kind, int width) {
        dd_field f{};
        // The precision is needed because a string_view need not end in NUL; snprintf also cuts
        // the text to the array and terminates it.
        std::snprintf(f.code, sizeof f.code, "%.*s", static_cast<int>(code.size()), code.data());
        std::snprintf(f.label, sizeof f.label, "%.*s", static_cast<int>(label.size()),
                      label.data());
        f.kind = kind;
        f.width = width;
        f.label_row = f.entry_row = row_;
        f.label_column = label_column;
        f.entry_column = entry_column;
        // A starting range for numbers, which callers replace where it doesn't suit, as
        // add_general() does for the coordinates.
        if (kind == DD_REAL) {
            f.real_max = 100000.0;
            f.real_min = -100000.0;
            f.decimals = 2;
        }
        ++row_;
        fields_.push_back(f);
        return fields_.back();
    }
    // Compares with the code as stored, that is, after any cut made by add().
    bool has(std::string_view code) const {
        for (const dd_field& f : fields_)
            if (code == f.code) return true;
        return false;
    }
    // Closes a group of fields with a box around it and leaves a gap.
    void close_group() {
        // A group without fields leaves neither a box nor a gap.
        if (row_ == group_first_) return;
        // row_ already stands one past the last field. The general group has its fields in rows 2
        // to 6, so row_ is 7 and the box gets 0 and 6; the next group then starts at row 9.
        boxes_.push_back({group_first_ - 2, row_ - 1, 1, form_columns - 2});
        row_ += 2;
        group_first_ = row_;
    }
    // Positions count from 1 in the order of these calls, not by field index: KB gets 1, the
    // location fields follow, and the UWI/API field comes after them.
    void set_position(dd_field& f) {
        f.has_position = 1;
        f.position = ++positions_;
    }

    std::vector<dd_field> fields_;
    std::vector<dd_index_entry> boxes_;
    // The next free row. After the last group it includes the gap of two, and in that state it
    // becomes the row count of the form.
    int row_ = 2;
    int group_first_ = 2;
    int positions_ = 0;
};

// The array and its strings come from calloc and strdup, so they have to be released with free.
// The form builder doesn't release them: the pointer travels with the field into the finished
// dictionary. Gives null when the array can't be allocated, and the caller then sets a count of 0.
dd_choice* single_choices(std::initializer_list<const char*> values) {
    auto* c = static_cast<dd_choice*>(std::calloc(values.size(), sizeof(dd_choice)));
    if (!c) return nullptr;
    int i = 0;
    for (const char* v : values)
        c[i++].first = strdup(v);
    return c;
}

void add_general(form_builder& form) {
    dd_field& name = form.add("WELLNAME:", "Well Name:", DD_TEXT, 40);
    name.mandatory = 1;
    dd_field& kb = form.add("KB:", "KB Elevation:", DD_REAL, 10);
    dd_field& units = form.add("KB_UNITS:", "KB Units:", DD_TEXT, 1);
    units.choices = single_choices({"M", "F"});
    units.choice_count = units.choices ? 2 : 0;
    for (const char* code : {"LONGITUDE:", "LATITUDE:"}) {
        // The second letter tells the two codes apart: O in LONGITUDE:, A in LATITUDE:.
        dd_field& f = form.add(code, code[1] == 'O' ? "Longitude:" : "Latitude:", DD_REAL, 14);
        f.real_max = 1000.0;
        f.real_min = -1000.0;
        f.decimals = 7;
    }
    // Relies on this group being added first and having exactly five fields, at indexes 0 to 4. A
    // field added to the group needs the bound raised.
    for (size_t i = 0; i < 5; ++i)
        form.fields_[i].info_flag = 1;
    // kb was handed out before three more fields were added, so this depends on the vector not
    // having moved.
    form.set_position(kb);
    form.close_group();
}

// Gives each location code of the system a text field and a position, in the order of the map;
// entries without a code are passed over.
void add_locations(form_builder& form, const loc_field_map& map) {
    for (const loc_code& c : map.loc_codes) {
        if (!c.code) continue;
        std::string label = std::string(c.label) + ":";
        // Looks at the label without the added colon, so that the comparison with "Field Name" can
        // be exact.
        std::string_view l(c.label);
        int width = l.find("Description") != std::string_view::npos ? 60
                    : l == "Field Name"                             ? 30
                                                                    : 10;
        form.set_position(form.add(c.code, label, DD_TEXT, width));
    }
    form.close_group();
}

// Has to run after add_locations(), since it leaves out codes the form already has. A header code
// that occurs twice in the map likewise gets one field, with the label of its first slot.
void add_header_codes(form_builder& form, const loc_field_map& map) {
    for (const loc_header_code& h : map.header_codes) {
        // Codes never written have no field; a location code that also
        // carries a header field has one already.
        if (!(h.use & (loc_write | loc_write_empty)) || form.has(h.code)) continue;
        const header_label& l = label_of(h.slot);
        dd_field& f = form.add(h.code, l.label, l.kind, l.width);
        if (h.slot == loc_header_slot::uwi_api) form.set_position(f);
    }
    form.close_group();
}

// Exact, case-sensitive match; null for an unknown name and for a null one.
const dict_default* find_default(const char* name) {
    for (const dict_default& d : dict_defaults)
        if (name && std::strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

// A name that no location system carries is shown as it is.
const char* display_of(const char* name) {
    for (const loc_system& s : loc_systems)
        if (std::strcmp(s.dict_name, name) == 0) return s.display;
    return name;
}

// Copies bytes into malloc memory, so T must be trivially copyable, and pointers inside the items
// are shared with the copy, not duplicated. An empty vector gives null.
template <class T> T* to_c_array(const std::vector<T>& items) {
    if (items.empty()) return nullptr;
    auto* out = static_cast<T*>(std::malloc(sizeof(T) * items.size()));
    if (out) std::memcpy(out, items.data(), sizeof(T) * items.size());
    return out;
}

// Both ranges are given by the caller rather than converted from each other, so they can be round
// numbers in each unit: the caliper's 150 mm would be 5.9 in, but its English range starts at 6.
// to_english is also divided by and must not be 0.
crvtype_entry log_kind(const char* name, const char* mnemonic, int32_t code, bool linear,
                       int32_t colour, const char* metric_units, double metric_low,
                       double metric_high, const char* english_units, double english_low,
                       double english_high, double to_english) {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.mnemonic, sizeof e.mnemonic, "%s", mnemonic);
    e.code = code;
    e.flags_b = linear ? crv_b_linear : 0;
    e.floats[0] = 2.0f;
    e.floats[1] = 0.25f;
    const int32_t display[4] = {colour, 0, 0, 1};
    std::memcpy(e.display, display, sizeof display);
    const int32_t block[4] = {1, 1, 1, 4};
    std::memcpy(e.display_block1, block, sizeof block);
    std::memcpy(e.display_block2, block, sizeof block);
    std::snprintf(e.metric_units, sizeof e.metric_units, "%s", metric_units);
    std::snprintf(e.english_units, sizeof e.english_units, "%s", english_units);
    // The high end comes before the low one. The fifth value is the factor to the other unit
    // system: for the caliper 1 / 0.0393701, about 25.4, here and 0.0393701 in the English set.
    const double metric[6] = {metric_high, metric_low, 100.0, 0.0, 1.0 / to_english, 1.0};
    const double english[6] = {english_high, english_low, 100.0, 0.0, to_english, 1.0};
    std::memcpy(e.metric_values, metric, sizeof metric);
    std::memcpy(e.english_values, english, sizeof english);
    e.extra1 = e.extra2 = 1;
    return e;
}

} // namespace

// Returns -1 and leaves dict untouched when the name is unknown or dict is null. Otherwise the old
// content is freed first, so dict must be zeroed or hold a real dictionary, never uninitialised
// memory. The caller releases the result with dd_free().
int make_default_dictionary(const char* dict_name, data_dict* dict) {
    const dict_default* d = find_default(dict_name);
    if (!d || !dict) return -1;
    dd_free(dict);
    form_builder form;
    // Used without a test below, so each system named in dict_defaults needs a field map.
    const loc_field_map* map = loc_field_map_of(d->system);
    // The order of the three calls matters: the general group marks fields by index from 0, and
    // the header codes are checked against the location codes.
    add_general(form);
    add_locations(form, *map);
    add_header_codes(form, *map);

    std::memset(&dict->header, 0, sizeof dict->header);
    dd_header& h = dict->header;
    h.rows = form.row_;
    h.columns = form_columns;
    h.kind = DD_WELL;
    // Cut to 25 bytes. The title is more than display text: build() in dd_templates.cpp searches
    // it for "NORTH SEA" when making a well identifier, and then treats a first value starting
    // with "00" differently.
    std::snprintf(h.title, sizeof h.title, "%.25s", display_of(d->name));
    std::snprintf(h.filename_template, sizeof h.filename_template, "%s", filename_template);
    std::snprintf(h.wellid_template, sizeof h.wellid_template, "%s", d->wellid_template);
    h.field_count = static_cast<int32_t>(form.fields_.size());
    h.box_count = static_cast<int32_t>(form.boxes_.size());
    dict->fields = to_c_array(form.fields_);
    dict->boxes = to_c_array(form.boxes_);
    return 0;
}

// The built-in kinds come first, then sonic, then the log kinds defined here.
std::vector<crvtype_entry> default_curve_types() {
    std::vector<crvtype_entry> kinds;
    for (int i = 0; i < crvtype_builtin_count; ++i)
        kinds.push_back(crvtype_builtin(i));
    kinds.push_back(crvtype_sonic());
    kinds.push_back(
        log_kind("GAMMA RAY", "GR", 5501, true, 32768, "API", 0, 150, "API", 0, 150, 1.0));
    kinds.push_back(log_kind("SPONTANEOUS POTENTIAL", "SP", 5502, true, 16711680, "mV", -100, 100,
                             "mV", -100, 100, 1.0));
    kinds.push_back(
        log_kind("CALIPER", "CALI", 5503, true, 0, "mm", 150, 400, "in", 6, 16, 0.0393701));
    kinds.push_back(log_kind("BULK DENSITY", "RHOB", 5504, true, 255, "kg/m3", 1950, 2950, "g/cc",
                             1.95, 2.95, 0.001));
    kinds.push_back(log_kind("NEUTRON POROSITY", "NPHI", 5505, true, 16711680, "v/v", -0.15, 0.45,
                             "v/v", -0.15, 0.45, 1.0));
    kinds.push_back(log_kind("DEEP RESISTIVITY", "RDEEP", 5506, false, 255, "ohm.m", 0.2, 2000,
                             "ohm.m", 0.2, 2000, 1.0));
    kinds.push_back(log_kind("MEDIUM RESISTIVITY", "RMED", 5507, false, 32768, "ohm.m", 0.2, 2000,
                             "ohm.m", 0.2, 2000, 1.0));
    kinds.push_back(log_kind("SHALLOW RESISTIVITY", "RSHAL", 5508, false, 16711680, "ohm.m", 0.2,
                             2000, "ohm.m", 0.2, 2000, 1.0));
    kinds.push_back(log_kind("PHOTO-ELECTRIC FACTOR", "PEF", 5509, true, 8388736, "b/e", 0, 10,
                             "b/e", 0, 10, 1.0));
    kinds.push_back(log_kind("SHEAR SONIC", "DTS", 5510, true, 8421376, "usec/m", 200, 1500,
                             "usec/ft", 60, 460, 0.3048));
    crvtype_entry time =
        log_kind("INTEGRATED TIME", "TIME", 5520, true, 0, "msec", 0, 5000, "msec", 0, 5000, 1.0);
    // Has to be set before push_back, which stores a copy.
    time.flags_a = crv_a_companion; // the kind of every +20000 companion curve
    kinds.push_back(time);
    return kinds;
}

// Either folder may be empty, which skips its part. The first failure ends the run with its error
// code: dictionaries written before it stay on disk, and the curve types are not written if a
// dictionary failed.
int write_default_data(const std::string& dict_folder, const std::string& user_folder) {
    auto join = [](const std::string& folder, const std::string& name) {
        return folder.empty() || plat::is_separator(folder.back()) ? folder + name
                                                                   : folder + "/" + name;
    };
    if (!dict_folder.empty()) {
        for (const dict_default& d : dict_defaults) {
            // Zeroed because make_default_dictionary() frees the old content first. Its result
            // needs no test here, as the name comes from the table itself.
            data_dict dict{};
            make_default_dictionary(d.name, &dict);
            std::string path = join(dict_folder, std::string(d.name) + ".ddx");
            int code = wr_dd_file(path.c_str(), &dict.header, dict.fields, dict.boxes);
            // Freed before the code is tested, so that the early return doesn't leak the
            // dictionary.
            dd_free(&dict);
            if (code) return code;
        }
    }
    if (!user_folder.empty()) {
        std::vector<crvtype_entry> kinds = default_curve_types();
        std::string path = join(user_folder, "crvtype.prm");
        if (!put_curvelist(path.c_str(), kinds.data(), static_cast<int>(kinds.size()),
                           default_curve_types_version))
            return err_code();
    }
    return 0;
}
