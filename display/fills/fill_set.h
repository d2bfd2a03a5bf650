// A loaded set of fill patterns. Drawing code names a pattern by its id;
// the selection list shows the patterns in the set's list order. A pattern
// is a solid colour or a small bitmap tiled over the area it fills; the set
// owns the device bitmaps of its bitmap patterns and releases them in
// fill_free.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

enum fill_type : int32_t { fill_bitmap = 0, fill_solid = 1 };

constexpr int fill_name_size = 28; // 27 characters and a NUL

struct fill_pattern {
    int32_t id = 0;
    char name[fill_name_size] = {};
    int32_t type = fill_bitmap;
    // Bitmap patterns: the name of the pattern's bitmap file (a plain name
    // in the pattern folder), its device bitmap and size in pixels.
    std::string file_name;
    plat::hbitmap bitmap = nullptr;
    int32_t width = 0, height = 0;
    // Solid colours, each 0 to 255.
    int32_t red = 0, green = 0, blue = 0;
};

struct fill_set {
    std::vector<fill_pattern> patterns;
    // Entry k: the id of the pattern the selection list shows at position
    // k; kept as the file holds it and written back unchanged.
    std::vector<int32_t> list_order;

    int32_t count() const { return static_cast<int32_t>(patterns.size()); }
};

// Releases a set, its device bitmaps and file names; none is accepted.
void fill_free(fill_set* set);

// The first pattern of the set with the id, or none; its position in *index.
const fill_pattern* fill_find(const fill_set* set, int32_t id, int* index = nullptr);
