#include "display/panels/panel_colour.h"

panel_raster panel_raster_for(int curve_type) {
    switch (curve_type) {
    case 5035: return panel_raster::prestack;
    case 5026:
    case 5027: return panel_raster::panel;
    case 5002:
    case 5019:
    case 5034: return panel_raster::synthetic;
    default: return panel_raster::trace;
    }
}

void panel_colour(plat::hdc, const panel_colour_args&) {
    // The colour rasters of traces, gathers, panels and synthetics are drawn from here.
}
