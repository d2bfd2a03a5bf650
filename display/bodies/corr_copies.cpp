// Correlation copies: every field of a line or point is copied, the links
// are made afresh; a copy that cannot be finished is freed whole.
#include "display/bodies/corr_copies.h"

#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <cstdlib>

namespace {

// Appends at the tail, so the copy keeps the source's order. Null comes back for an empty chain as
// well as for a failed allocation; only the latter sets an error.
cor_pts* copy_points(const cor_pts* first, const char* name) {
    cor_pts* head = nullptr;
    cor_pts* tail = nullptr;
    for (const cor_pts* p = first; p; p = p->next) {
        auto* q = static_cast<cor_pts*>(std::malloc(sizeof(cor_pts)));
        if (!q) {
            // Each finished copy already ends in a null next, so the partial chain can be walked
            // and freed.
            free_cor_pts(head);
            err_set(name, ERR_MEMORY, "cur_cor", nullptr);
            return nullptr;
        }
        *q = *p;
        q->next = nullptr;
        q->prev = tail;
        (tail ? tail->next : head) = q;
        tail = q;
    }
    return head;
}

corr_data* copy_lines(const corr_data* first, const char* name) {
    if (err_code()) return nullptr;
    corr_data* head = nullptr;
    corr_data* tail = nullptr;
    for (const corr_data* c = first; c; c = c->next) {
        auto* d = static_cast<corr_data*>(std::malloc(sizeof(corr_data)));
        if (!d) {
            free_correlations(head);
            err_set(name, ERR_MEMORY, "cur_cor", nullptr);
            return nullptr;
        }
        *d = *c;
        d->next = nullptr;
        d->prev = tail;
        (tail ? tail->next : head) = d;
        tail = d;
        d->points = nullptr;
        // The source's points are tested first because a null copy of an empty chain is no
        // failure. On failure d is already linked, with null points, so freeing head releases it
        // too.
        if (c->points && !(d->points = copy_points(c->points, name))) {
            free_correlations(head);
            return nullptr;
        }
    }
    return head;
}

} // namespace

// Copies made afterwards carry these numbers along, since the whole record is copied.
void number_correlations(corr_data* first) {
    int n = 0;
    for (corr_data* c = first; c; c = c->next) c->values[corr_number_slot] = n++;
}

corr_data* dup_correlations(const xs_dat* xs) {
    return xs ? copy_lines(xs->correlations, "dup_correlations()") : nullptr;
}

corr_data* dup_corr_info(const corr_data* first) { return copy_lines(first, "dup_corr_info()"); }

// The fault check stands here because copy_points makes none itself.
cor_pts* dup_cor_pts(const cor_pts* first) {
    if (err_code()) return nullptr;
    return copy_points(first, "dup_cor_pts()");
}
