// A whole cross section: read from its file, written back, released.
//
// What must stay true: a cross section read and written back loses none of
// its records (comment, tops sources, annotations, well parameters and
// polygons included); a table emptied in memory is emptied on disk; a
// failed open hands out nothing and leaves nothing open.
#include "store/xsection/xsec_section.h"

#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_display_records.h"
#include "store/well/well_record_io.h"
#include "store/xsection/xsec_correlations.h"
#include "store/xsection/xsec_display.h"
#include "store/xsection/xsec_file.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr const char* open_name = "open_cross_section()";
// Origin given to the error stack by the writing side; stopped() uses it for each failed step.
constexpr const char* build_name = "build_cross_section()";
constexpr float feet_per_metre = 3.28084f;
// Start value for the minimum and maximum searches in set_ranges; real depths and elevations are
// expected to lie between its negative and positive.
constexpr float range_start = 99999.0f;

// Reads the next pointer only after f returns, so f may change a point's fields but must not
// unlink or free the point.
template <class F> void each_point(corr_data* first, F f) {
    for (corr_data* c = first; c; c = c->next)
        for (cor_pts* p = c->points; p; p = p->next) f(p);
}

int line_count(const corr_data* first) {
    int n = 0;
    for (; first; first = first->next) ++n;
    return n;
}

body_poly* first_polygon(const xs_dat* xs) { return static_cast<body_poly*>(plist_first(&xs->polygons)); }

// The relation arrays of a tree, when no display routines are registered
// to release it; the pools free the rest.
void free_relations(plist* list) {
    // Only the relation arrays go here. The nodes stay allocated, which is why p can still be
    // stepped from after its children were visited. Setting the pointer to null makes a second
    // walk over the same tree harmless.
    for (auto* p = static_cast<body_poly*>(plist_first(list)); p;
         p = static_cast<body_poly*>(plist_step(PLIST_NEXT, p))) {
        std::free(p->relations);
        p->relations = nullptr;
        free_relations(&p->children);
    }
}

// Optional records: each reader's faults are cleared and the reading goes on.
void read_optional_records(r3_handle h, xs_dat* xs) {
    // Clearing after every reader matters twice: a stale fault would otherwise be blamed on a
    // later step, and the first err_code() check in the well loop of read_section would refuse the
    // whole section for a damaged optional record.
    xsec_get_body_fills(h, &xs->body_count, xs->body_fills);
    err_clear();
    xs->rnd_annots = xsec_get_rnd_annot(h, 0, &xs->rnd_count);
    err_clear();
    DD_GET_REC(h, REC_XSEC_DD, &xs->dict);
    err_clear();
    xs->db_count = xsec_get_db(h, &xs->db);
    err_clear();
    xsec_getcomment(h, xs->comment);
    err_clear();
    xs->tops_sources = xsec_get_tops_sources(h, 0, &xs->tops_source_count);
    err_clear();
    ReadParameterRecord(h, xs);
    err_clear();
    xsec_getpoly(h, &xs->poly_pool, &xs->point_pool, nullptr, &xs->polygons);
    err_clear();
}

// Info, correlations and wells are required: a fault in one of them gives false. What was read by
// then stays in xs, and the caller releases it with free_cross_section.
bool read_section(r3_handle h, xs_dat* xs) {
    xsec_getinfo(h, &xs->info);
    if (err_code()) {
        err_set(open_name, ERR_READ, "Cannot read header information.", nullptr);
        return false;
    }
    xs->well_count = xs->info.well_count;
    // The stored well-info records bound the count before it sizes the well vector. With 3 wells
    // stored, a header count of 5 or -1 is refused, while 2 is accepted and only wells 0 and 1 are
    // read.
    int stored_wells = R3FIND(h, REC_WELL_INFO, 1, r3_any, nullptr);
    if (err_code() || xs->well_count < 0 || xs->well_count > stored_wells) {
        err_set(open_name, ERR_CONTENT, "The well count does not match the wells stored.", nullptr);
        return false;
    }
    xs->corr_count = xsec_getcorr(h, &xs->correlations);
    if (err_code()) {
        err_set(open_name, ERR_READ, "Cannot read correlation data.", nullptr);
        return false;
    }
    // State bytes from 128 up are reset to 0 and lower ones are kept: 200 becomes 0, while 100
    // (cor_state_deleted) stays.
    each_point(xs->correlations, [](cor_pts* p) {
        if (p->flags[0] >= 128) p->flags[0] = 0;
    });
    read_optional_records(h, xs);
    // Sized once before the loop, so the references taken to its elements stay valid while the
    // wells are read.
    xs->well_ptr.resize(static_cast<size_t>(xs->well_count));
    for (int i = 0; i < xs->well_count; ++i) {
        xs_well& w = xs->well_ptr[static_cast<size_t>(i)];
        read_well_data(h, &w, i);
        if (err_code()) {
            err_trace(open_name, "%s", "REMOTE");
            return false;
        }
        // The well keeps its own working copy of this value; write_wells copies it back into the
        // info.
        w.value2 = w.info.value2;
        w.ann_header = well_get_ann_header(h, i);
        w.ann_footer = well_get_ann_footer(h, i);
        // One check serves both annotation reads, since a fault from either is still on the stack
        // here.
        if (err_code()) {
            err_trace(open_name, "%s", "REMOTE");
            return false;
        }
    }
    return true;
}

// Needs the well count, so it runs after read_section; the count goes into the second int. Both
// groups start with the same five values.
void set_view_defaults(xs_dat* xs) {
    const int32_t ints[11] = {1, xs->well_count, 1, 0, 0, 1, 0, 0, 1, 1, 1};
    const float group[5] = {-1000.0f, 500.0f, 100.0f, 0.25f, 0.1f};
    const float tail[5] = {-0.5f, 0.5f, 0.1f, 0.25f, 0.1f};
    std::copy(std::begin(ints), std::end(ints), xs->view.ints);
    std::copy(std::begin(group), std::end(group), xs->view.group1);
    std::copy(std::begin(group), std::end(group), xs->view.group2);
    std::copy(std::begin(tail), std::end(tail), xs->view.tail);
}

// An elevation of a well in the section's unit.
float in_section_units(float elevation, const xs_dat* xs, const xs_well& w) {
    // Only zero means feet, so units 1 and 2 both count as metres and no conversion takes place
    // between them. A well elevation of 100 m in a section in feet becomes 328.084; 328.084 ft in
    // a section in metres becomes 100.
    bool section_feet = xs->info.units == 0;
    bool well_feet = w.info.units == 0;
    if (section_feet == well_feet) return elevation;
    return section_feet ? elevation * feet_per_metre : elevation / feet_per_metre;
}

// Finds the span of value2 over the wells and the highest and lowest elevation over their curves.
// With no wells, or no curves, the start values remain, so a minimum above its maximum (99999 and
// -99999) marks an empty range.
void set_ranges(xs_dat* xs) {
    xs->value2_min = range_start;
    xs->value2_max = -range_start;
    xs->elev_top = -range_start;
    xs->elev_base = range_start;
    for (const xs_well& w : xs->well_ptr) {
        xs->value2_min = std::min(xs->value2_min, w.info.value2);
        xs->value2_max = std::max(xs->value2_max, w.info.value2);
        for (const xs_curve& c : w.curves) {
            // Depth is measured downwards from kb, so elevation is kb minus depth, converted
            // afterwards. With kb 100, top depth 1000 and bottom depth 2500 in the section's unit,
            // top is -900 and base -2400; hence the maximum for tops and the minimum for bases.
            float top = in_section_units(w.info.kb - c.log.desc.top_depth, xs, w);
            float base = in_section_units(w.info.kb - c.log.desc.bottom_depth, xs, w);
            xs->elev_top = std::max(xs->elev_top, top);
            xs->elev_base = std::min(xs->elev_base, base);
        }
    }
    xs->elev_top_copy = xs->elev_top;
    xs->elev_base_copy = xs->elev_base;
}

// Ends the writing when the stack holds a fault: traced, file closed.
bool stopped(r3_handle h, const char* text) {
    // Once this returns true the handle is closed, so callers must return at once without using or
    // closing it again.
    if (!err_code()) return false;
    err_trace(build_name, "%s", text);
    xsec_close(h);
    return true;
}

// A record whose table is empty in memory goes from the file, so the old
// rows never come back.
void remove_record(r3_handle h, int kind, int subkey) {
    well_io::remove(h, kind, 1, subkey);
}

// False means that stopped() has already closed the file. Indexing by well_count relies on
// build_cross_section having compared it with the vector's size.
bool write_wells(r3_handle h, xs_dat* xs) {
    for (int j = 0; j < xs->well_count; ++j) {
        xs_well& w = xs->well_ptr[static_cast<size_t>(j)];
        save_well_data(h, &w, j);
        if (stopped(h, "After write_well_data()")) return false;
        w.info.value2 = w.value2;
        well_put_ann_header(h, w.ann_header ? w.ann_header->c_str() : nullptr, j);
        if (stopped(h, "After well_put_ann_header()")) return false;
        well_put_ann_footer(h, w.ann_footer ? w.ann_footer->c_str() : nullptr, j);
        if (stopped(h, "After well_put_ann_footer()")) return false;
        if (std::any_of(w.fills.begin(), w.fills.end(), [](const crv_fill& f) { return f.deleted == 0; })) {
            well_putcrvfill(h, static_cast<int>(w.fills.size()), w.fills.data(), j);
            if (stopped(h, "Error writing curve fills")) return false;
        }
    }
    return true;
}

bool write_section_records(r3_handle h, xs_dat* xs, bool existed) {
    sort_cor(xs->corr_count, xs->correlations, &xs->info.values[3]);
    if (stopped(h, "After sort_cor()")) return false;
    xsec_put_body_fills(h, xs->body_count, xs->body_fills);
    if (stopped(h, "After xsec_put_body_fills()")) return false;
    // A newly created file has no polygon record to delete. In an existing one the record may be
    // missing too, so a fault from the deletion is cleared rather than taken for a failed write.
    if (existed) {
        R3DELETE(h, REC_XSEC_POLY, 1, 0);
        err_clear();
    }
    xsec_putpoly(h, xs->body_count, first_polygon(xs));
    if (stopped(h, "After xsec_putpoly()")) return false;
    each_point(xs->correlations, [](cor_pts* p) {
        if (p->flags[0] == cor_state_deleted) p->flags[0] = 0;
    });
    if (xs->rnd_count >= 1)
        xsec_put_rnd_annot(h, xs->rnd_count, xs->rnd_annots, 0);
    else
        remove_record(h, REC_XSEC_RND_ANNOT, 0);
    // Faults from the annotations, and below from the tops sources, are dropped, so they do not
    // end the writing; the records after them go through stopped() instead.
    err_clear();
    xsec_put_tops_sources(h, xs->tops_source_count, xs->tops_sources, 0);
    err_clear();
    if (xs->correlations)
        xsec_putcorr(h, xs->correlations, xs->corr_count);
    else
        remove_record(h, REC_XSEC_CORR, 0);
    if (stopped(h, "xsec_putcorr()")) return false;
    if (xs->db_count > 0 && xs->db)
        xsec_put_db(h, xs->db, xs->db_count);
    else
        remove_record(h, REC_XSEC_DB, 0);
    if (stopped(h, "xsec_put_db()")) return false;
    if (xs->dict.header.field_count > 0 && xs->dict.fields)
        DD_PUT_REC(h, REC_XSEC_DD, &xs->dict);
    else
        remove_record(h, REC_XSEC_DD, 0);
    if (stopped(h, "DD_PUT_REC()")) return false;
    xsec_putcomment(h, xs->comment);
    return !stopped(h, "xsec_putcomment()");
}

} // namespace

int xsec_put_parms(r3_handle handle, const xs_dat* xs) { return xsec_put_parm_blocks(handle, xs->parms, xs->parm_count); }

int ReadParameterRecord(r3_handle handle, xs_dat* xs) {
    // The old blocks are released first, so the call can be repeated on a loaded section. Pointer
    // and count are reset together, so that they agree if the read brings nothing.
    xsec_free_parm_blocks(xs->parms, xs->parm_count);
    xs->parms = nullptr;
    xs->parm_count = 0;
    int count = 0;
    int ok = read_parm_blocks(handle, &xs->parms, &count);
    xs->parm_count = count;
    return ok;
}

void open_cross_section(const char* path, xs_dat** out) {
    if (!out) {
        err_set(open_name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    *out = nullptr;
    xs_dat* xs = new (std::nothrow) xs_dat();
    if (!xs) {
        err_set(open_name, ERR_MEMORY, "xs_dat", nullptr);
        return;
    }
    // Set before the file is read, so slots the reader leaves alone hold -1 rather than 0.
    std::fill(std::begin(xs->body_fills), std::end(xs->body_fills), int16_t{-1});
    int revision = 0;
    r3_handle h = xsec_open_rev(path, R3_MODE_READ, &revision);
    if (h <= 0) {
        err_trace(open_name, "%s", path ? path : "");
        free_cross_section(&xs);
        return;
    }
    // The guard's false stands for a step cut short by lack of memory and is handled like a
    // refused section. The file is closed on either outcome, before the result is looked at.
    bool ok = well_io::guarded(open_name, false, [&] { return read_section(h, xs); });
    xsec_close(h);
    if (!ok) {
        free_cross_section(&xs);
        return;
    }
    set_view_defaults(xs);
    set_ranges(xs);
    *out = xs;
}

void build_cross_section(const char* path, xs_dat* xs) {
    // The wells are written by index up to well_count, so a count that differs from the vector's
    // size is refused before any file is touched.
    if (!path || !xs || xs->well_count != static_cast<int>(xs->well_ptr.size())) {
        err_set(build_name, ERR_ARGUMENT, "The well count does not match the wells held", nullptr);
        return;
    }
    // Must precede the opening, because xsec_create takes the info, and xsec_putinfo writes it
    // again below.
    xs->info.well_count = xs->well_count;
    // Only a missing file is created: a file that exists, or that another
    // program made since the look, is opened, and one that cannot be opened
    // as a cross section is reported, never overwritten.
    bool existed = plat::path_exists(path);
    r3_handle h = existed ? xsec_open(path, R3_MODE_READWRITE) : xsec_create(path, &xs->info);
    // Creation failed but the file is there now: it appeared between the look and the creation.
    // The creation fault is cleared, and existed becomes true so that the old polygon record is
    // deleted as in any existing file.
    if (h <= 0 && !existed && plat::path_exists(path)) {
        err_clear();
        existed = true;
        h = xsec_open(path, R3_MODE_READWRITE);
    }
    if (h <= 0) {
        err_trace(build_name, "%s", existed ? "After xsec_open" : "After xsec_create");
        return;
    }
    // Each step that stops closes the file itself; the file stays open only
    // when memory ran out in the middle of a step.
    bool closed = well_io::guarded(build_name, false, [&] {
        xsec_putinfo(h, &xs->info);
        if (stopped(h, "After xsec_putinfo()")) return true;
        // Recounted from the list, because lines may have been added or removed in memory and
        // corr_encode refuses a count larger than the list.
        xs->corr_count = line_count(xs->correlations);
        xsec_put_parms(h, xs);
        if (stopped(h, "WriteParameterRecords()")) return true;
        // Both helpers close the file before giving false, so true is returned here to keep the
        // close below from running a second time.
        if (!write_wells(h, xs) || !write_section_records(h, xs, existed)) return true;
        xsec_close(h);
        return true;
    });
    if (!closed) xsec_close(h);
}

// Also releases a section that was only partly read, as the failure paths of open_cross_section
// need. The caller's pointer becomes null, so a repeated call does nothing.
void free_cross_section(xs_dat** p) {
    if (!p || !*p) return;
    xs_dat* xs = *p;
    dd_free(&xs->dict);
    xsec_free_parm_blocks(xs->parms, xs->parm_count);
    free_correlations(xs->correlations);
    xs->well_ptr.clear();
    std::fill(std::begin(xs->words), std::end(xs->words), 0);
    xsec_free_tops_sources(xs->tops_sources, xs->tops_source_count);
    std::free(xs->db);
    xsec_free_rnd_annot(xs->rnd_annots, xs->rnd_count);
    // The polygon tree is walked by either branch, so this has to come before the pools that hold
    // its nodes are freed.
    if (const xsec_display_routines* d = xsec_display())
        d->poly_free_tree(&xs->polygons, first_polygon(xs));
    else
        free_relations(&xs->polygons);
    plist_pool_free(&xs->poly_pool);
    plist_pool_free(&xs->point_pool);
    delete xs;
    *p = nullptr;
}
