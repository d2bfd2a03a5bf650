/*
 * Holds the one writer state of the process and offers two ways of taking it back. cgm_reset_state
 * restores everything but the stream, while cgm_forget_sent drops just what depends on elements
 * already written, together with the measured font and the colours.
 */
#include "graphics/cgm/cgm_state.h"

#include "graphics/cgm/cgm_colours.h"

cgm_state& cgm_current() {
    static cgm_state state;
    return state;
}

void cgm_reset_state(cgm_state* state) {
    if (!state) return;
    // Saved across the assignment, which would otherwise lose the open stream without closing it.
    FILE* out = state->out;
    *state = cgm_state{};
    state->out = out;
}

void cgm_forget_sent(cgm_state* state) {
    if (!state) return;
    // Supplies the defaults from the declaration, so the two cannot drift apart. A new cached
    // attribute has to be added below by hand.
    cgm_state fresh;
    state->line_type = fresh.line_type;
    state->line_width = fresh.line_width;
    state->line_colour = fresh.line_colour;
    state->line_bundle = fresh.line_bundle;
    state->interior_style = fresh.interior_style;
    state->fill_bundle = fresh.fill_bundle;
    state->fill_colour = fresh.fill_colour;
    state->pattern_index = fresh.pattern_index;
    state->text_font = fresh.text_font;
    state->text_precision = fresh.text_precision;
    state->text_colour = fresh.text_colour;
    state->char_height = fresh.char_height;
    state->char_set = fresh.char_set;
    state->alt_char_set = fresh.alt_char_set;
    for (int i = 0; i < 2; ++i) {
        state->text_align[i] = fresh.text_align[i];
        state->text_align_cont[i] = fresh.text_align_cont[i];
    }
    state->char_expansion = fresh.char_expansion;
    state->char_spacing = fresh.char_spacing;
    for (int i = 0; i < 4; ++i) {
        state->char_orientation[i] = fresh.char_orientation[i];
        state->pattern_size[i] = fresh.pattern_size[i];
    }
    state->text_path = fresh.text_path;
    // Empties the strings but keeps the number of slots.
    for (std::string& sent : state->pattern_sent) sent.clear();
    state->measured = cgm_measured_font{};
    cgm_clear_colours();
}
