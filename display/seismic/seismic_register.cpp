// Registration of the SEG-Y reader the record layer calls.
#include "display/seismic/seismic_register.h"

#include "display/seismic/segy_well_readers.h"
#include "store/xsection/xsec_display.h"

void seismic_register() {
    // The time-depth code registers its conversions on its own; this keeps them.
    static const xsec_well_routines routines{get_segy_curve, nullptr, nullptr};
    xsec_register_well_routines(&routines);
}
