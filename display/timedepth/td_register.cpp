// Registration of the conversions the record layer calls.
#include "display/timedepth/td_register.h"

#include "display/timedepth/td_convert.h"
#include "store/xsection/xsec_display.h"

void td_register() {
    static const well_trace_routines routines{td_make_depth_trace, trace_amp_range};
    well_register_traces(&routines);
}
