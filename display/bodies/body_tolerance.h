// How close two places of a cross section must lie to be one place for its
// bodies: a share of the section's position range and of its depth range
// (effective depths), never less than two steps a float takes at the
// section's largest values, so that the same section builds the same bodies
// whatever its units. A section from well 1 to well 3 and 500 feet deep
// takes places within 1e-5 in position and 1e-3 in depth for one.
//
// Where that holds: the same bodies, with areas in proportion, for depths
// times any power of two from 2^-135 to 2^53 (depths from about 2e-38 up
// to body_place_bound, which the lines' points must keep to). Below 2^-126,
// about 1.2e-38, a float keeps fewer digits, its steps no finer than
// 2^-149, and the tolerance is never less than two of those: a section
// whose depth range is under about 1.4e-39 loses the bodies thinner than
// that without a word, as the float it is stored in has lost them. Depths
// times another factor each round to their own float, so that places a
// float's step from the tolerance apart may fall either way. Positions
// count wells, so that they have no units; lines far along a long section
// are told apart no finer than two of a float's steps there (2.4e-4 of a
// gap at well 1000, against 1e-5 between wells 1 and 3 of the same lines).
#pragma once
#include "display/bodies/xsec_view.h"

#include <bit>
#include <cstdint>

// A place by the bits of its position and effective depth (0 and -0 are
// one): two places are the very same one where their bits are.
inline uint64_t place_bits(float x, float e) {
    const auto bits = [](float v) { return uint64_t{std::bit_cast<uint32_t>(v == 0 ? 0.0f : v)}; };
    return bits(x) << 32 | bits(e);
}
// A place's bits mixed by an odd multiplier, as tables of places take their
// keys: two places, two keys.
inline uint64_t place_key(uint64_t bits) { return bits * 0x9e3779b97f4a7c15ull; }
inline uint64_t place_key(float x, float e) { return place_key(place_bits(x, e)); }

struct body_tolerance {
    double position = 1e-5;
    double depth = 1e-3;
    body_tolerance times(double k) const { return {position * k, depth * k}; }
};

// The largest position or depth a point of a line may have to bound
// bodies: 2^64, about 1.8e19, the square root of the largest float. A
// point's numbers are floats, and the building works with their squares
// and with slopes between places a tolerance apart; beyond it those leave
// the float's range, and one such depth would make the section's tolerance
// (a share of its extent) swallow every other place.
constexpr float body_place_bound = 0x1p64f;

// The largest position either way a point of a line may have to bound
// bodies: 1024 wells along. Positions count wells, so that the section's
// tolerance in position is a share of how many wells its lines span; a
// point past this many would make it wider than a gap's share the bodies
// are drawn in, and the wells the builder closes bodies at (one a whole
// position the lines pass) more than any section has.
constexpr float body_position_bound = 1024;

// The tolerance of the lines' usable points.
body_tolerance body_tolerance_of(const corr_data* lines);

// A line with a depth so far from the other lines' that the section's
// depth tolerance it makes is more than a hundredth of the depth range of
// the other lines' usable points: their places within it are one, and the
// bodies between them lost. The line, its depth farthest out and the
// tolerance; no line where none is so far out. The tolerance given is the
// lines' own (body_tolerance_of), which the caller has at hand.
struct body_far_depth {
    const corr_data* line = nullptr;
    double depth = 0;
    double tolerance = 0;
};
body_far_depth body_far_depth_of(const corr_data* lines, const body_tolerance& near_by);
// Whether every number of the point that places it is finite.
bool body_point_finite(const cor_pts* p);
// Whether the point's position lies within body_position_bound either way.
bool body_point_along(const cor_pts* p);
// Whether every number of the point that places it is finite and within
// body_place_bound either way, its position within body_position_bound.
bool body_point_usable(const cor_pts* p);
