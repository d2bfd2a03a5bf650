/*
 * Draws a straight stretch as a sine wave. A code gives an amplitude, and the amplitude gives
 * twelve offsets and a step; draw_wave_line walks along the stretch in such steps and moves each
 * point sideways by the next offset. The last point and phase pass from call to call, so the wave
 * runs on unbroken through the corners of a longer line.
 */
#include "graphics/plot/waves.h"

#include <cmath>
#include <vector>

bool is_wave_code(int code) {
    return code >= 1001 && code <= 1008;
}

double wave_size_for_code(int code) {
    switch (code) {
    case 1001:
        return 0.015;
    case 1003:
        return 0.025;
    case 1004:
        return 0.05;
    case 1005:
        return 0.1;
    case 1006:
        return 0.15;
    case 1007:
        return 0.2;
    case 1008:
        return 0.25;
    default:
        return 0.02;
    }
}

// Twelve steps of size / 3 make a wave 4 sizes long: 0.15 gives steps of 0.05 and a wavelength of
// 0.6.
double wave_table_for_size(double size, double offsets[12]) {
    const double degree = 3.14159265358979323846 / 180;
    for (int k = 0; k < 12; ++k) offsets[k] = size * std::sin(30 * k * degree);
    return size / 3;
}

double wave_table_for_code(int code, double offsets[12]) {
    return wave_table_for_size(wave_size_for_code(code), offsets);
}

namespace {

// Points collected before a piece of the wave is drawn.
constexpr size_t wave_piece = 500;

double sign_of(int v) {
    return v < 0 ? -1.0 : 1.0;
}

} // namespace

void draw_wave_line(plat::hdc dc, int x1, int y1, int x2, int y2, plat::point* last, int* phase,
                    const double offsets[12], double step) {
    if (!last || !phase || !offsets || step <= 0) return;
    double dpi_x = plat::get_device_caps(dc, plat::logpixelsx);
    double dpi_y = plat::get_device_caps(dc, plat::logpixelsy);
    double ux = 0, uy = 0;
    plat::point off[12];
    if (x1 == x2) {
        uy = step;
        for (int k = 0; k < 12; ++k) off[k] = {int(dpi_x * offsets[k]), 0};
    } else if (y1 == y2) {
        ux = step;
        for (int k = 0; k < 12; ++k) off[k] = {0, int(dpi_y * offsets[k])};
    } else {
        double m = double(y2 - y1) / double(x2 - x1);
        double root = std::sqrt(m * m + 1);
        ux = step / root, uy = std::fabs(m * step / root);
        for (int k = 0; k < 12; ++k) {
            // Moves at right angles to the line: slope 1 and offset 0.1 give about 0.071 and
            // -0.071. The slope is not 0 here, as level lines were handled above.
            double w = offsets[k] / std::sqrt(1 / (m * m) + 1);
            off[k] = {int(w * dpi_x), int(-w / m * dpi_y)};
        }
    }
    ux = std::fabs(ux) * sign_of(x2 - x1);
    uy = std::fabs(uy) * sign_of(y2 - y1);
    // The phase is the last offset used, so 4 goes on with 5.
    int p = *phase < 0 || *phase >= 11 ? 0 : *phase + 1;
    std::vector<plat::point> line{*last};
    for (int n = 0;; ++n) {
        // Computed from n each time, so truncation errors do not add up.
        plat::point at{x1 + int(n * ux * dpi_x), y1 + int(n * uy * dpi_y)};
        bool past_x = (ux > 0 && at.x > x2) || (ux < 0 && at.x < x2);
        bool past_y = (uy > 0 && at.y > y2) || (uy < 0 && at.y < y2);
        if (past_x || past_y) break;
        line.push_back({at.x + off[p].x, at.y + off[p].y});
        p = p == 11 ? 0 : p + 1;
        if (line.size() == wave_piece) {
            plat::polyline(dc, line.data(), int(line.size()));
            // The last point starts the next piece, leaving no gap.
            line = {line.back()};
        }
        if (ux == 0 && uy == 0) break;
    }
    if (line.size() >= 2) plat::polyline(dc, line.data(), int(line.size()));
    *last = line.back();
    *phase = p - 1;
}
