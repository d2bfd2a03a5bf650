// View coordinates: the device resolution, views that map a world window
// (depth or time down, distance across) onto a device rectangle, conversions
// between inches, device units and world units, scale factors per scale kind,
// and the conversion of depths between feet and metres used library-wide.
//
// Pure arithmetic over process-wide values that belong to the display's
// user-interface thread. A conversion whose divisor is 0 (a view used before
// its mapping or scales were set) gives 0 and changes nothing.
#pragma once
#include "platform/gdi/gdi.h"
#include <memory>

struct coord_point {
    int x;
    int y;
};

struct coord_rect {
    int left, top, right, bottom;
};

// Float rectangle in the order the plot code keeps it.
struct coord_frect {
    float left, right, top, bottom;
};

// Marks a view whose device bottom coord_set_view takes as given.
constexpr double COORD_KEEP_BOTTOM = -999.25;

struct coord_vw {
    int world_x_origin = 0, world_y_origin = 0;
    int world_x_end = 0, world_y_end = 0;
    int dev_left = 0, dev_top = 0, dev_right = 0, dev_bottom = 0;
    double x_world_per_dev = 1.0;   // world units per device unit across
    double y_world_per_dev = 1.0;   // down; COORD_KEEP_BOTTOM keeps the given bottom
    float vscale[3] = {};           // device units per depth unit, scale kinds 0-2
    int y_limit = 10000;
    int y_margin = 0;               // 0.75 inch in vertical device units
    int zoomed_top = 0;
    int x_limit = 10000;
    int x_margin = 0;               // 0.75 inch in horizontal device units
    int zoomed_left = 0;
    float x_zoom = 1.0f, y_zoom = 1.0f;
    float hscale[3] = {};           // device units per horizontal unit
};

// Depth unit flags: 0 feet, non-zero metres.
constexpr float COORD_FEET_PER_METRE = 3.28084f;

// Resolutions in device units per inch, taken from a device context or set.
int coord_dpi_x(plat::hdc dc);
int coord_dpi_y(plat::hdc dc);
void coord_init_device(plat::hdc dc); // also puts the world origin back at 0, 0
void coord_set_dpi(int horizontal, int vertical);
int coord_inch_to_dev_x(float inches);
int coord_inch_to_dev_y(float inches);
float coord_dev_to_inch_x(const coord_vw* view, int device, int per_world);
float coord_dev_to_inch_y(const coord_vw* view, int device, int per_world);

// A new view with the defaults above; none with 1000002 on the stack.
std::unique_ptr<coord_vw> coord_init_vw();
void coord_set_view(int world_width, int world_height, int dev_top, int dev_bottom, coord_vw* view);
void coord_map_device(int left, int top, int right, int bottom, coord_vw* view);
void coord_apply_zoom(coord_vw* view);
coord_point coord_get_origin(const coord_vw* view);
coord_point coord_dev_to_world(const coord_vw* view, int x, int y);
coord_point coord_world_to_dev(const coord_vw* view, int wx, int wy);

void coord_set_def_vscale(int kind, float units_per_inch);
void coord_set_def_hscale(int kind, float units_per_inch);
// units_per_inch of exactly -1.0 copies the three defaults into the view.
void coord_set_vscale(coord_vw* view, int kind, float units_per_inch);
void coord_set_hscale(coord_vw* view, int kind, float units_per_inch);
float coord_get_vscale(const coord_vw* view, int kind, int per_world);
float coord_get_hscale(const coord_vw* view, int kind, int per_world);
float coord_dev_to_depth(const coord_vw* view, int unused, int device, float origin, int kind);
void coord_rect_to_float(coord_frect* out, const coord_rect* in);

// A depth or elevation in the target unit; equal flags return it unchanged.
float conv_depth_units(int from, float value, int to);
