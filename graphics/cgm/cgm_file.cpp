#include "graphics/cgm/cgm_file.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_fonts.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <stdio.h>

void cgm_page_setup(cgm_state* state, double width_in, double height_in, int dpi) {
    if (!state) return;
    cgm_reset_state(state);
    cgm_clear_colours();
    if (width_in <= 0 || height_in <= 0 || dpi <= 0) return;
    const double limit = 32000;
    if (width_in >= height_in) {
        state->vdc_x2 = int(std::min(dpi * width_in, limit));
        state->vdc_y2 = int(state->vdc_x2 * height_in / width_in);
    } else {
        state->vdc_y2 = int(std::min(dpi * height_in, limit));
        state->vdc_x2 = int(state->vdc_y2 * width_in / height_in);
    }
    state->vdc_x1 = state->vdc_y1 = 0;
    state->units_per_inch_x = state->vdc_x2 / width_in;
    state->units_per_inch_y = state->vdc_y2 / height_in;
    state->metric_scale = float(width_in * 25.4 / state->vdc_x2);
}

namespace {

// The metafile being written: its stream writes a file beside the target
// that cgm_close renames over it, so that a plot broken off half way
// leaves the target as it was.
struct pending_file {
    FILE* out = nullptr;
    std::string temporary, target;
};

pending_file& pending() {
    static pending_file p;
    return p;
}

void write_prologue(FILE* out, const cgm_state& s, int consumer_type, const char* font_folder) {
    cgm_begin_metafile(out, "HVX : CGM");
    cgm_metafile_version(out, s.metafile_version);
    cgm_metafile_element_list(out);
    cgm_vdc_type(out, s.vdc_type);
    cgm_integer_precision(out, s.integer_precision);
    cgm_real_precision(out, s.real_precision[0], s.real_precision[1], s.real_precision[2]);
    cgm_colour_precision(out, s.colour_precision);
    cgm_colour_index_precision(out, s.colour_index_precision);
    cgm_max_colour_index(out, s.max_colour_index);
    cgm_colour_value_extent(out, s.colour_min, s.colour_max);
    if (!cgm_set_fontlist(consumer_type, font_folder)) {
        const char* const fallback[] = {"COURIER", "HELVETICA"};
        cgm_font_list(out, fallback, 2);
    }
    cgm_begin_picture(out, "Begin Picture");
    cgm_scaling_mode(out, s.scaling_mode, s.metric_scale);
    cgm_colour_selection_mode(out, 0);
    cgm_line_width_mode(out, s.line_width_mode);
    cgm_vdc_extent(out, s.vdc_x1, s.vdc_y1, s.vdc_x2, s.vdc_y2);
    // Paper white where nothing is drawn, as the screen's page is.
    cgm_background_colour(out, 255, 255, 255);
    cgm_begin_picture_body(out);
    cgm_vdc_integer_precision(out, s.vdc_integer_precision);
    cgm_line_bundle_index(out, 1);
    cgm_fill_bundle_index(out, 1);
    cgm_line_type(out, 1);
    cgm_line_width(out, 1);
    cgm_interior_style(out, 1);
    // Filled areas without outlines, as on the screen; said outright for
    // readers that would draw edges otherwise.
    cgm_edge_visibility(out, 0);
}

// Removes what killed writers of this target left: its temporaries that no
// writer holds. A running writer holds a lock on its own.
void remove_unheld_temporaries(const std::string& target) {
    const std::filesystem::path at(target);
    const std::string name = at.filename().string();
    plat::remove_unheld_files(at.has_parent_path() ? at.parent_path().string() : std::string("."),
                              [&name](std::string_view file) { return plat::is_temporary_beside(file, name); });
}

// A new temporary beside the target, locked for as long as it is open so
// that another writer's clean-up passes it by. A clean-up that came
// between the create and the lock took the file: then another is made.
// On a file system without locks the file is written unlocked (and no
// clean-up can take it either).
FILE* open_held(const std::string& target, std::string* temporary) {
    // A plot that replaces one takes its permission bits and group before
    // it holds a byte.
    plat::file_access access;
    const bool replacing = plat::access_of(target, access);
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temporary = plat::temporary_beside(target);
        // Read as well as written: the colour table is settled in place
        // when a colour goes past it.
        const int made = plat::open_work_file(temporary->c_str(), plat::f_readwrite | plat::f_exclusive,
                                              replacing ? &access : nullptr);
        if (made < 0) return nullptr;
        FILE* out = ::fdopen(made, "w+b");
        if (!out) {
            // The caller names fdopen's reason.
            const int error = errno;
            plat::file_layer().close(made);
            plat::file_layer().remove(temporary->c_str());
            errno = error;
            return nullptr;
        }
        const int fh = ::fileno(out);
        const int locked = plat::try_lock(fh, plat::lock_kind::exclusive);
        if (locked < 0 || (locked == 0 && plat::handle_is_path(fh, temporary->c_str()))) return out;
        std::fclose(out);
    }
    errno = EAGAIN;
    return nullptr;
}

std::string because(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

} // namespace

FILE* cgm_open(const char* path, int consumer_type, const char* font_folder) {
    if (!path || !*path) {
        err_set("cgm_open", ERR_PATH, "(no metafile name was given)", nullptr);
        return nullptr;
    }
    pending_file& p = pending();
    // One metafile at a time: the one being written stays its caller's.
    if (p.out) {
        const std::string why = std::string(path) + "\nAnother metafile is still being written (" + p.target +
                                "); it must be closed first.";
        err_set("cgm_open", ERR_OPEN, why.c_str(), nullptr);
        return nullptr;
    }
    remove_unheld_temporaries(path);
    std::string temporary;
    FILE* out = open_held(path, &temporary);
    if (!out) {
        err_set("cgm_open", ERR_CREATE, path, because("The metafile cannot be created in its folder", errno).c_str());
        return nullptr;
    }
    p = {out, std::move(temporary), path};
    cgm_state& s = cgm_current();
    // Each file defines its own attributes, patterns and colours: what an
    // earlier file sent is not in this one.
    cgm_forget_sent(&s);
    s.out = out;
    write_prologue(out, s, consumer_type, font_folder);
    return out;
}

int cgm_close(FILE* out) {
    if (!out) return -1;
    pending_file& p = pending();
    // The colour table and its notes belong to the metafile being written:
    // another stream is not settled with them, nor written or closed.
    if (p.out != out) {
        err_set("cgm_close", ERR_ARGUMENT, "(the stream is not a metafile that cgm_open opened)", nullptr);
        return -1;
    }
    cgm_end_picture(out);
    cgm_end_metafile(out);
    // The colour table has its last form in the file, or the reason it
    // could not be given it is said.
    std::string why;
    const bool settled = cgm_settle_colours(out, &why) == 0;
    cgm_state& s = cgm_current();
    if (s.out == out) s.out = nullptr;
    const std::string target = p.target;
    bool published = false;
    if (!settled) {
        plat::drop_stream(out, p.temporary);
    } else {
        errno = 0;
        published = plat::publish_stream(out, p.temporary, target);
        // Without a reason of its own, the publish found the stream's error
        // mark, which a write while drawing left.
        why = errno ? std::strerror(errno) : "a write to the file failed while the plot was drawn";
    }
    p = {};
    if (published) return 0;
    err_set("cgm_close", ERR_WRITE, target.c_str(),
            ("The metafile could not be written whole; the file of that name is as it was: " + why).c_str());
    return -1;
}

void cgm_drop(FILE* out) {
    if (!out) return;
    cgm_state& s = cgm_current();
    if (s.out == out) s.out = nullptr;
    pending_file& p = pending();
    if (p.out != out) {
        std::fclose(out);
        return;
    }
    plat::drop_stream(out, p.temporary);
    p = {};
}
