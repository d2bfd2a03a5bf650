// Resources: dialog templates, icons and cursors, kept in tables that a module
// registers under its instance. A template lists its controls by class, id,
// text, position in dialog units and style; the helpers below fill in the
// usual styles of each kind of control.
#pragma once
#include "platform/ui/messages.h"

#include <cstdint>
#include <span>
#include <vector>

namespace plat {

// A resource is named by a number or by a text (compared case-blind).
struct res_id {
    const char* name = nullptr;
    int number = 0;
    constexpr res_id() = default;
    constexpr res_id(int n) : number(n) {}
    constexpr res_id(const char* n) : name(n) {}
    bool empty() const { return !name && !number; }
    bool matches(const res_id& other) const;
};

struct control_template {
    const char* cls; // "button", "edit", "static", "listbox", "combobox", "msctls_progress32"
    int id;
    const char* text;
    int16_t x, y, cx, cy; // dialog units
    uint32_t style;
};

struct dialog_template {
    res_id name;
    const char* caption;
    int16_t x, y, cx, cy;
    uint32_t style;
    int point_size; // of the dialog's font; 0 for the default
    std::span<const control_template> controls;
};

// Pixel art: one text per row, one character per pixel, each character
// looked up in the palette ('.' is transparent).
struct pixel_palette_entry {
    char key;
    uint32_t argb;
};

struct image_template {
    res_id name;
    int width, height;
    std::span<const char* const> rows;
    std::span<const pixel_palette_entry> palette;
    int hot_x = 0, hot_y = 0; // cursors only
};

struct resource_table {
    std::span<const dialog_template> dialogs;
    std::span<const image_template> icons;
    std::span<const image_template> cursors;
};

// The plug-in's own instance; lookups with no instance use it.
hinstance plugin_instance();
// A module may register several tables; lookups search them in order.
void register_resources(hinstance instance, const resource_table* table);
const dialog_template* find_dialog_template(hinstance instance, res_id name);
// Every dialog template registered under the instance, in table order.
std::vector<const dialog_template*> dialog_templates(hinstance instance);
const image_template* find_icon_template(hinstance instance, res_id name);
const image_template* find_cursor_template(hinstance instance, res_id name);

// Control statements with the styles a control of that kind usually has.
namespace ctl {
constexpr uint32_t child = ws_child | ws_visible;
constexpr control_template ltext(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                 int16_t cy, uint32_t style = 0) {
    return {"static", id, text, x, y, cx, cy, child | ws_group | ss_left | style};
}
constexpr control_template ctext(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                 int16_t cy, uint32_t style = 0) {
    return {"static", id, text, x, y, cx, cy, child | ws_group | ss_center | style};
}
constexpr control_template icon(int id, const char* icon_name, int16_t x, int16_t y) {
    return {"static", id, icon_name, x, y, 0, 0, child | ss_icon};
}
constexpr control_template edit(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                uint32_t style = 0) {
    return {"edit", id, "", x, y, cx, cy, child | ws_tabstop | ws_border | es_autohscroll | style};
}
constexpr control_template pushbutton(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                      int16_t cy, uint32_t style = 0) {
    return {"button", id, text, x, y, cx, cy, child | ws_tabstop | bs_pushbutton | style};
}
constexpr control_template defpushbutton(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                         int16_t cy, uint32_t style = 0) {
    return {"button", id, text, x, y, cx, cy, child | ws_tabstop | bs_defpushbutton | style};
}
constexpr control_template checkbox(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                    int16_t cy, uint32_t style = 0) {
    return {"button", id, text, x, y, cx, cy, child | ws_tabstop | bs_autocheckbox | style};
}
constexpr control_template radiobutton(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                       int16_t cy, uint32_t style = 0) {
    return {"button", id, text, x, y, cx, cy, child | bs_autoradiobutton | style};
}
constexpr control_template groupbox(int id, const char* text, int16_t x, int16_t y, int16_t cx,
                                    int16_t cy) {
    return {"button", id, text, x, y, cx, cy, child | bs_groupbox};
}
constexpr control_template listbox(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                   uint32_t style = 0) {
    return {"listbox", id, "", x,
            y,         cx, cy, child | ws_tabstop | ws_border | ws_vscroll | lbs_notify | style};
}
constexpr control_template combobox(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                    uint32_t style = 0) {
    return {"combobox", id, "", x, y, cx, cy, child | ws_tabstop | style};
}
constexpr control_template progress(int id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return {"msctls_progress32", id, "", x, y, cx, cy, child | ws_border};
}
} // namespace ctl

} // namespace plat
