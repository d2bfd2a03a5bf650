// Registration of the SEG-Y reader the record layer calls.
#include "display/seismic/seismic_register.h"

#include "display/seismic/segy_well_readers.h"
#include "display/segy/segy_file.h"
#include "store/xsection/xsec_display.h"

namespace {

// A reference is offered for removal only when its file is gone or is no
// SEG-Y file.
bool segy_file_gone(const char* path, std::string* why) {
    const segy_presence p = segy_probe(path, why);
    return p == SEGY_MISSING || p == SEGY_NOT_SEGY;
}

} // namespace

void seismic_register() {
    // The time-depth code registers its conversions on its own; this keeps them.
    static const xsec_well_routines routines{get_segy_curve, nullptr, nullptr, segy_file_gone};
    xsec_register_well_routines(&routines);
}
