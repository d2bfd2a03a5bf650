// Which of the plug-in's two builds this code is compiled into. The earlier
// build (libfenwold_earlier.so) compiles the same sources with FENWOLD_EARLIER
// defined; every routine that behaves differently there asks this one fact,
// with `if constexpr`, so that both builds share one code path and the
// earlier build never names what it leaves out (palettes, combo bitmaps,
// colour rasters, pre-stack and horizon files, the data-management link).
#pragma once

#ifdef FENWOLD_EARLIER
inline constexpr bool earlier_build = true;
#else
inline constexpr bool earlier_build = false;
#endif
