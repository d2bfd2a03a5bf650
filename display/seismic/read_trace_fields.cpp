// Checked values of the read-trace dialog.
#include "display/seismic/read_trace_fields.h"

#include "display/segy/segy_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "store/base/strings.h"
#include "store/dialogs/number_fields.h"

namespace {

// Reads the read-trace dialog into one read_trace_fields. get_read_trace_fields clears the result,
// then checks the trace range, the scalar, the start and, for depth, the datum, stopping at the
// first field refused; the two texts are taken last and unchecked. A refused field leaves the
// result partly filled, so it counts only after a return of 0.
constexpr float max_magnitude = 1000000.0f;

template <size_t N> void read_text(plat::hwnd dialog, int id, char (&text)[N]) {
    plat::get_dlg_item_text(dialog, id, text, static_cast<int>(N));
    str_trim_blanks(text);
}

bool read_range(plat::hwnd dialog, int32_t traces, read_trace_fields* out) {
    // The last trace is checked from the first, so a range that runs
    // backwards is named like any other value out of range.
    return chkfield_int(dialog, RT_FIRST, 1, traces, "First trace", &out->first) &&
           chkfield_int(dialog, RT_LAST, out->first, traces, "Last trace", &out->last);
}

bool read_scalar(plat::hwnd dialog, bool depth, read_trace_fields* out) {
    // A depth scalar must be positive. A time scalar may be negative, so its range spans 0, which
    // has to be refused separately below.
    const float low = depth ? 0.01f : -100.0f;
    if (!chkfield_float_prec(dialog, RT_SCALAR, low, 100.0f, 2, "Amplitude scalar", &out->scalar)) return false;
    if (!depth && out->scalar == 0.0f) {
        plat::message_box(dialog, "Invalid amplitude scalar.  Please try again.", "Load SEGY",
                          plat::mb_ok | plat::mb_iconwarning);
        return false;
    }
    return true;
}

} // namespace

int get_read_trace_fields(plat::hwnd dialog, int32_t file_type, int32_t traces, bool depth, read_trace_fields* out) {
    *out = read_trace_fields{};
    // Other sample types keep the -1 set by the reset. For float files, anything but a checked
    // RT_IBM counts as IEEE.
    if (file_type == SEGY_IBM_BIG || file_type == SEGY_IEEE_BIG || file_type == SEGY_IEEE_LITTLE)
        out->sample_choice = plat::is_dlg_button_checked(dialog, RT_IBM) ? SEGY_IBM_BIG : SEGY_IEEE_BIG;
    if (!read_range(dialog, traces, out) || !read_scalar(dialog, depth, out)) return -1;
    const char* start = depth ? "Start depth" : "Start time";
    if (!chkfield_float_prec(dialog, RT_START, -max_magnitude, max_magnitude, 2, start, &out->start)) return -1;
    if (depth && !chkfield_float_prec(dialog, RT_DATUM, -max_magnitude, max_magnitude, 2, "Datum elevation",
                                      &out->datum))
        return -1;
    read_text(dialog, RT_TEXT1, out->text1);
    read_text(dialog, RT_TEXT2, out->text2);
    return 0;
}
