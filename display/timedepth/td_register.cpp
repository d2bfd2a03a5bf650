// Registration of the conversions the record layer calls.
#include "display/timedepth/td_register.h"

#include "display/timedepth/td_convert.h"
#include "store/base/build_variant.h"
#include "store/xsection/xsec_display.h"

void td_register() {
    // The SEG-Y reader registers get_segy_curve on its own; this keeps it.
    // The earlier build has no amplitude range of traces, and names none.
    if constexpr (earlier_build) {
        static const xsec_well_routines routines{nullptr, td_make_depth_trace, nullptr, nullptr};
        xsec_register_well_routines(&routines);
    } else {
        static const xsec_well_routines routines{nullptr, td_make_depth_trace, trace_amp_range, nullptr};
        xsec_register_well_routines(&routines);
    }
}
