// What a drawer put out, read back: a white memory canvas whose pixels the
// tests probe, and a metafile recording whose lines and texts come back in
// device units (the plot state maps one device unit to one VDC unit).
#pragma once
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "platform/gdi/gdi.h"
#include "tests/graphics/support/cgm_elements_read.h"

#include <functional>
#include <string>
#include <vector>

namespace fwtest {

class canvas {
  public:
    canvas(int w, int h) {
        dc = plat::create_compatible_dc(nullptr);
        bitmap = plat::create_compatible_bitmap(dc, w, h);
        plat::select_object(dc, bitmap);
    }
    ~canvas() {
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
    }
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    plat::colorref at(int x, int y) const { return plat::get_pixel(dc, x, y); }
    // x positions along row y whose colour is c.
    std::vector<int> row(int y, plat::colorref c, int from, int to) const {
        std::vector<int> xs;
        for (int x = from; x <= to; ++x)
            if (at(x, y) == c) xs.push_back(x);
        return xs;
    }
    std::vector<int> column(int x, plat::colorref c, int from, int to) const {
        std::vector<int> ys;
        for (int y = from; y <= to; ++y)
            if (at(x, y) == c) ys.push_back(y);
        return ys;
    }
    plat::hdc dc;
    plat::hbitmap bitmap;
};

struct recorded_text {
    plat::point at;
    std::string text;
};

struct recording {
    std::vector<std::vector<plat::point>> lines; // POLYLINE elements
    std::vector<std::vector<plat::point>> polygons;
    std::vector<recorded_text> texts;
    size_t points() const {
        size_t n = 0;
        for (const auto& l : lines) n += l.size();
        return n;
    }
};

constexpr int record_ymax = 32000;

// Runs draw with metafile output on a probe context and reads the
// elements back.
inline recording record_plot(const std::function<void(plat::hdc)>& draw) {
    cgm_page_setup(&cgm_current(), 32, 32, 1000);
    plot_current() = plot_ctx{};
    plot_current().ymax = record_ymax;
    plat::hdc probe = plat::create_compatible_dc(nullptr);
    std::string bytes = cgm_capture([&](FILE* f) {
        cgm_current().out = f;
        draw(probe);
        cgm_current().out = nullptr;
    });
    plat::delete_dc(probe);
    recording r;
    auto device = [](int x, int y) { return plat::point{x, record_ymax - y}; };
    for (const auto& e : cgm_split(bytes)) {
        if (e.cls != 4) continue;
        if (e.id == 1 || e.id == 7) {
            std::vector<plat::point> p;
            for (int i = 0; i < e.points(); ++i) p.push_back(device(e.i16(4 * i), e.i16(4 * i + 2)));
            (e.id == 1 ? r.lines : r.polygons).push_back(p);
        } else if (e.id == 4 && e.params.size() > 7) {
            size_t n = uint8_t(e.params[6]);
            r.texts.push_back({device(e.i16(0), e.i16(2)), e.params.substr(7, n)});
        }
    }
    plot_current() = plot_ctx{};
    return r;
}

} // namespace fwtest
