#include "display/rasters/raster_colours.h"

#include "display/rasters/colour_rasters.h"
#include "graphics/cgm/cgm_colours.h"
#include "graphics/palette/palette_slots.h"
#include "store/base/errors.h"

#include <cstdio>
#include <new>

namespace {

constexpr float null_sample = -9999.25f;

// The palette colour a device shows for a colour code of the slot.
plat::colorref code_colour(const std::vector<plat::palette_entry>& slot_colours, int code) {
    const int n = int(slot_colours.size());
    if (code >= 0 && code < n) {
        const plat::palette_entry& e = slot_colours[size_t(code)];
        return plat::rgb(e.red, e.green, e.blue);
    }
    return fixed_colour(code - n);
}

// An amplitude inside class k (1 .. n) of the table: above the high end for
// class 1, a step below the table's last entry for class n, the middle of
// the class otherwise.
float class_amplitude(const std::vector<float>& rgbampl, int k) {
    const int n = int(rgbampl.size());
    const float step = n > 1 ? rgbampl[0] - rgbampl[1] : 0.0f;
    if (k <= 1) return rgbampl[0] + step / 2;
    if (k >= n) return rgbampl[size_t(n - 1)] - step / 2;
    return (rgbampl[size_t(k - 1)] + rgbampl[size_t(k - 2)]) / 2;
}

} // namespace

float raster_amplitude(float sample, int gain) {
    return sample == null_sample ? 0.0f : sample * float(gain);
}

uint16_t raster_colours::code(float amplitude) const {
    if (!rgbampl.empty()) {
        const int k = raster_class(rgbampl, amplitude);
        return k < int(indexes.size()) ? indexes[size_t(k)] : uint16_t(k);
    }
    return uint16_t(value_to_colour_index(bitmap, n, amplitude));
}

std::vector<float> raster_breakpoints(float low, float high, int n) {
    std::vector<float> table;
    if (n < 3) return table;
    table.resize(size_t(n));
    // Multiplied before dividing, so that entry n - 2 is the low end exactly.
    for (int k = 0; k < n; ++k)
        table[size_t(k)] =
            float(double(high) - double(k) * (double(high) - double(low)) / double(n - 2));
    return table;
}

int raster_class(const std::vector<float>& rgbampl, float v) {
    const int n = int(rgbampl.size());
    if (n == 0) return 0;
    if (v >= rgbampl[0]) return 1;
    if (v <= rgbampl[size_t(n - 1)]) return n;
    // entry lo >= v > entry hi: narrow until they are neighbours; the class
    // is hi, the k with entry k < v <= entry k - 1.
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (rgbampl[size_t(mid)] >= v)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

raster_colours raster_device_colours(const COMBO_BITMAP* bitmap, int n) {
    raster_colours c;
    c.bitmap = bitmap;
    c.n = n;
    c.background = uint16_t(n);
    return c;
}

bool raster_metafile_colours(FILE* out, const char* routine, int slot, int low, int high, int n,
                             raster_colours* colours) {
    raster_colours c;
    c.n = n;
    try {
        c.rgbampl = raster_breakpoints(float(low), float(high), n);
    } catch (const std::bad_alloc&) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "Error in allocating memeory( variable = rgbampl, size=%d )", 4 * n);
        err_set(routine, ERR_MEMORY, text, nullptr);
        return false;
    }
    std::vector<plat::palette_entry> slot_colours(static_cast<size_t>(n));
    if (get_palette_entries(slot, 0, n, slot_colours.data()) != n) {
        err_trace(routine, "get_palette_entries() call failed.");
        return false;
    }
    COMBO_BITMAP range;
    range.low = float(low);
    range.high = float(high);
    c.indexes.assign(size_t(n) + 1, 0);
    for (int k = 1; k <= n; ++k) {
        const int code = value_to_colour_index(&range, n, class_amplitude(c.rgbampl, k));
        c.indexes[size_t(k)] = uint16_t(cgm_shade_of(out, code_colour(slot_colours, code)));
    }
    c.background = uint16_t(cgm_colour_index(out, 255, 255, 255));
    *colours = std::move(c);
    return true;
}
