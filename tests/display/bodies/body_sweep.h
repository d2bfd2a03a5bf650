// How much of a generated family of sections a test runs: in the plain
// build the whole sweep; under the sanitizers (FENWOLD_SANITIZE), where a
// section takes some ten times as long, a sample of it.
#pragma once

namespace bodytest {

// Whether the build runs under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// The sections of a family's sweep that run: in the plain build all of
// them; under the sanitizers every stride-th seed, the stride prime to the
// cycles of kinds and scales the seeds run through, so that the sample still
// holds every kind at every scale.
struct sample {
    unsigned stride = 1;
    bool takes(unsigned seed) const { return !sanitized || seed % stride == 0; }
};

} // namespace bodytest
