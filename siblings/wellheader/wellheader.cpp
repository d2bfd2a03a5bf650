// wellheader stand-in: the suite's well-header editor library.
//
//   EditWellHeader(header, folder, mode)  shows a header editor on the
//       header: name, identifier, UWI/API, operator, elevations and their
//       unit, coordinates and the location fields of the header's location
//       list. OK stores the fields and answers 1; Cancel leaves the header
//       as it was and answers 2.
//   GetDDNumFields(list, system)  sets the list's system and the number of
//       location fields the system has (at most 16).
//   GetDDFields(list, system)  fills the list's field array (room for 16)
//       with the ids and codes of those fields, values empty.
//
// The location fields come from the location-system field maps.
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "store/well/well_header.h"
#include "workarea/dictionary/location_systems.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat;
using namespace plat::ctl;

constexpr const char* caption = "Well Header";

enum : int {
    ID_NAME = 101,
    ID_IDENT = 102,
    ID_UWI = 103,
    ID_OPERATOR = 104,
    ID_KB = 105,
    ID_GROUND = 106,
    ID_UNITS = 107,
    ID_LATITUDE = 108,
    ID_LONGITUDE = 109,
    ID_LOCATION_GROUP = 110,
    ID_LOCATION_EDIT = 120, // + field index
};

constexpr int16_t row_step = 16;

std::vector<const loc_code*> system_fields(int system) {
    std::vector<const loc_code*> fields;
    const loc_field_map* map = loc_field_map_of(system);
    if (!map) return fields;
    for (const loc_code& c : map->loc_codes)
        if (c.code && fields.size() < size_t(loc_list_capacity)) fields.push_back(&c);
    return fields;
}

struct editor {
    well_header* header;
    std::vector<std::string> labels; // one per location field of the list
    std::vector<control_template> controls;
};

int location_count(const well_header* h) {
    if (!h->loc_list || !h->loc_list->fields) return 0;
    return std::min(std::max(h->loc_list->count, 0), loc_list_capacity);
}

// Two columns of label and entry box per row.
void add_field(std::vector<control_template>& c, int id, const char* label, int16_t x, int16_t y) {
    c.push_back(ltext(-1, label, x, int16_t(y + 2), 64, 9));
    c.push_back(edit(id, int16_t(x + 66), y, 100, 12));
}

void build_template(editor& e) {
    auto& c = e.controls;
    add_field(c, ID_NAME, "Well Name:", 8, 8);
    add_field(c, ID_IDENT, "Well Identifier:", 184, 8);
    add_field(c, ID_UWI, "UWI/API:", 8, 8 + row_step);
    add_field(c, ID_OPERATOR, "Operator:", 184, 8 + row_step);
    add_field(c, ID_KB, "KB Elevation:", 8, 8 + 2 * row_step);
    add_field(c, ID_GROUND, "Ground Elevation:", 184, 8 + 2 * row_step);
    c.push_back(ltext(-1, "Elevation Units:", 8, 10 + 3 * row_step, 64, 9));
    c.push_back(combobox(ID_UNITS, 74, 8 + 3 * row_step, 100, 60, cbs_dropdownlist));
    add_field(c, ID_LATITUDE, "Latitude:", 8, 8 + 4 * row_step);
    add_field(c, ID_LONGITUDE, "Longitude:", 184, 8 + 4 * row_step);
    const int n = location_count(e.header);
    const int rows = (n + 1) / 2;
    const int16_t top = 8 + 5 * row_step + 4;
    c.push_back(groupbox(ID_LOCATION_GROUP, "Location", 4, top, 352,
                         int16_t(14 + std::max(rows, 1) * row_step)));
    for (int i = 0; i < n; ++i)
        add_field(c, ID_LOCATION_EDIT + i, e.labels[size_t(i)].c_str(), int16_t(8 + (i % 2) * 176),
                  int16_t(top + 12 + (i / 2) * row_step));
    const int16_t buttons = int16_t(top + 20 + std::max(rows, 1) * row_step);
    c.push_back(defpushbutton(idc_ok, "OK", 116, buttons, 56, 14));
    c.push_back(pushbutton(idc_cancel, "Cancel", 188, buttons, 56, 14));
}

int16_t template_height(const editor& e) {
    return int16_t(e.controls.back().y + 22);
}

std::string number_text(double v) {
    if (v == double(well_null_value)) return "";
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

void show_header(hwnd d, const editor& e) {
    const well_header* h = e.header;
    set_dlg_item_text(d, ID_NAME, h->name);
    set_dlg_item_text(d, ID_IDENT, h->well_id);
    set_dlg_item_text(d, ID_UWI, h->uwi_api);
    set_dlg_item_text(d, ID_OPERATOR, h->operator_name);
    set_dlg_item_text(d, ID_KB, number_text(h->kb).c_str());
    set_dlg_item_text(d, ID_GROUND, number_text(h->ground_elevation).c_str());
    send_dlg_item_message(d, ID_UNITS, cb_addstring, 0, reinterpret_cast<intptr_t>("Feet"));
    send_dlg_item_message(d, ID_UNITS, cb_addstring, 0, reinterpret_cast<intptr_t>("Meters"));
    send_dlg_item_message(d, ID_UNITS, cb_setcursel, h->units ? 1 : 0, 0);
    set_dlg_item_text(d, ID_LATITUDE, number_text(h->latitude).c_str());
    set_dlg_item_text(d, ID_LONGITUDE, number_text(h->longitude).c_str());
    for (int i = 0; i < location_count(h); ++i)
        set_dlg_item_text(d, ID_LOCATION_EDIT + i, h->loc_list->fields[i].value);
}

// A number field: empty gives `empty`; false when the text is no number.
bool read_number(hwnd d, int id, double empty, double& value) {
    std::string text = dlg_item_text(d, id);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        value = empty;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str() + first, &end);
    while (end && *end == ' ')
        ++end;
    return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

// A field's text as typed, cut to the field on a character boundary: a
// UTF-8 character is kept whole or not at all.
void copy_field(hwnd d, int id, char* field, size_t size) {
    const std::string text = dlg_item_text(d, id);
    size_t kept = std::min(text.size(), size - 1);
    while (kept > 0 && kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80)
        --kept;
    std::snprintf(field, size, "%.*s", int(kept), text.c_str());
}

// Stores the fields into the header; false (nothing stored) after telling
// the user what is missing: the identifier, which names the well in the
// work area, or a number that could not be read.
bool take_header(hwnd d, editor& e) {
    if (dlg_item_text(d, ID_IDENT).find_first_not_of(' ') == std::string::npos) {
        message_box(d, "Please enter a Well Identifier.", caption, mb_ok | mb_iconwarning);
        set_focus(get_dlg_item(d, ID_IDENT));
        return false;
    }
    struct number {
        int id;
        const char* name;
        double empty;
        double value;
    } numbers[] = {
        {ID_KB, "KB Elevation", 0.0, 0},
        {ID_GROUND, "Ground Elevation", double(well_null_value), 0},
        {ID_LATITUDE, "Latitude", 0.0, 0},
        {ID_LONGITUDE, "Longitude", 0.0, 0},
    };
    for (number& n : numbers) {
        if (read_number(d, n.id, n.empty, n.value)) continue;
        std::string text = std::string("Please enter a number for the ") + n.name + ".";
        message_box(d, text.c_str(), caption, mb_ok | mb_iconwarning);
        set_focus(get_dlg_item(d, n.id));
        return false;
    }
    well_header* h = e.header;
    copy_field(d, ID_NAME, h->name, sizeof h->name);
    copy_field(d, ID_IDENT, h->well_id, sizeof h->well_id);
    copy_field(d, ID_UWI, h->uwi_api, sizeof h->uwi_api);
    copy_field(d, ID_OPERATOR, h->operator_name, sizeof h->operator_name);
    h->kb = float(numbers[0].value);
    h->ground_elevation = float(numbers[1].value);
    h->latitude = numbers[2].value;
    h->longitude = numbers[3].value;
    h->units = send_dlg_item_message(d, ID_UNITS, cb_getcursel, 0, 0) == 1 ? 1 : 0;
    h->units2 = h->units;
    for (int i = 0; i < location_count(h); ++i)
        copy_field(d, ID_LOCATION_EDIT + i, h->loc_list->fields[i].value,
                   sizeof h->loc_list->fields[i].value);
    return true;
}

intptr_t editor_proc(hwnd d, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    static editor* current = nullptr;
    switch (msg) {
    case wm_initdialog:
        current = reinterpret_cast<editor*>(lparam);
        show_header(d, *current);
        return 1;
    case wm_command:
        if (loword(wparam) == idc_ok) {
            if (current && take_header(d, *current)) end_dialog(d, 1);
            return 1;
        }
        if (loword(wparam) == idc_cancel) {
            end_dialog(d, 2);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int EditWellHeader(well_header* header, const char*,
                                                          int) {
    if (!header) return 2;
    editor e{header, {}, {}};
    for (int i = 0; i < location_count(header); ++i) {
        char label[loc_label_size] = {};
        loc_field_layout(header->loc_list->system, header->loc_list->fields[i].id, label, nullptr,
                         nullptr);
        e.labels.push_back(label[0] ? std::string(label) + ":" : header->loc_list->fields[i].code);
    }
    build_template(e);
    const dialog_template t{"WELL_HEADER_EDITOR", caption, 0, 0, 360, template_height(e),
                            ds_modalframe | ws_popup | ws_caption | ws_sysmenu | ws_visible,
                            8, e.controls};
    intptr_t result = dialog_box_indirect(nullptr, t, 0, editor_proc, reinterpret_cast<intptr_t>(&e));
    return result == 1 ? 1 : 2;
}

__attribute__((visibility("default"))) void GetDDNumFields(loc_list* list, int system) {
    if (!list) return;
    list->system = system;
    list->count = int32_t(system_fields(system).size());
}

__attribute__((visibility("default"))) void GetDDFields(loc_list* list, int system) {
    if (!list || !list->fields) return;
    std::vector<const loc_code*> fields = system_fields(system);
    list->system = system;
    list->count = int32_t(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        loc_field& f = list->fields[i];
        std::memset(&f, 0, sizeof f);
        f.id = fields[i]->id;
        std::snprintf(f.code, sizeof f.code, "%s", fields[i]->code);
    }
}

} // extern "C"
