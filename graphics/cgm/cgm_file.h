// The metafile as a whole: the page set-up that fixes the VDC extent, and
// the framing of one metafile with one picture.
#pragma once
#include "graphics/cgm/cgm_state.h"

#include <cstdio>

// Back to the defaults; the longer page side gets min(dpi x side, 32000)
// VDC units and the other its share by the page's aspect ratio; units per
// inch and the metric scale (mm per unit) follow; the colour table is
// emptied.
void cgm_page_setup(cgm_state* state, double width_in, double height_in, int dpi);

// Starts the file, makes it the output and writes the metafile and picture
// prologue up to the picture body (the font list from cgmfont.prm in the
// folder for the consumer type, else "COURIER", "HELVETICA"). The plot is
// written beside the path and takes its place only at cgm_close, so a plot
// broken off leaves the file of that name as it was; what killed writers of
// the same path left beside it, and no writer holds, is removed first.
// None, with the reason on the error stack, when the file cannot be
// created (1000500) or while another metafile is still open (1000501,
// that one left as it was).
FILE* cgm_open(const char* path, int consumer_type, const char* font_folder);
// Ends the picture and the metafile, settles its colour table
// (cgm_settle_colours), closes the file and puts it in place; CGM output
// is off afterwards. 0, or -1 when the file could not be written
// whole (1000502 on the error stack with the reason of the call that
// failed; the file of that name is then left as it was). A stream that
// cgm_open did not open is refused (-1, 1000004 on the error stack) and
// left as it was, unwritten and open.
int cgm_close(FILE* out);
// Gives up a metafile being written: CGM output is off and the file of
// that name stays as it was.
void cgm_drop(FILE* out);
