// Release and depth order of correlation lines.
#include "store/xsection/xsec_correlations.h"

#include "store/base/errors.h"
#include "store/xsection/xsec_display.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The value of a line at x on its segment ending at p (from p's previous
// point); none when p starts the line.
bool value_at(const xsec_display_routines* d, const cor_pts* p, float x, double* value) {
    // p starts its line here, so no segment ends at it; *value stays unset, which is why compare
    // tests the result before it looks at v.
    if (!p->prev) return false;
    *value = d->lerp(p->prev->x, p->prev->y, p->x, p->y, x);
    return true;
}

// Walks both chains like a merge, which needs x to rise along each line. Points at the same x are
// compared directly; otherwise the point further left is held against the other line interpolated
// there. Example: a (0,10),(2,30) and b (1,15),(2,30): a skips to x 2, its value at x 1 is 20, and
// 20 against 15 gives 1.
int compare(const xsec_display_routines* d, const corr_data* a, const corr_data* b) {
    if (a == b || !a->points || !b->points) return 0;
    const cor_pts* pa = a->points;
    const cor_pts* pb = b->points;
    while (pa && pa->x < b->points->x) pa = pa->next;
    while (pb && pb->x < a->points->x) pb = pb->next;
    while (pa && pb) {
        double v = 0;
        if (pa->x == pb->x) {
            if (pb->y != pa->y) return pb->y > pa->y ? -1 : 1;
            pa = pa->next;
            pb = pb->next;
        } else if (pa->x < pb->x) {
            if (value_at(d, pb, pa->x, &v) && pa->y != v) return pa->y > v ? 1 : -1;
            pa = pa->next;
        } else {
            if (value_at(d, pa, pb->x, &v) && pb->y != v) return pb->y > v ? -1 : 1;
            pb = pb->next;
        }
    }
    // One line has run out, so points of the other beyond the overlap do not count.
    return 0;
}

void exchange(corr_data* a, corr_data* b) {
    char name[sizeof a->name];
    std::memcpy(name, a->name, sizeof name);
    std::memcpy(a->name, b->name, sizeof name);
    std::memcpy(b->name, name, sizeof name);
    for (int i = 0; i < 9; ++i) std::swap(a->values[i], b->values[i]);
    std::swap(a->points, b->points);
}

} // namespace

void free_correlations(corr_data* first) {
    const xsec_display_routines* d = xsec_display();
    while (first) {
        corr_data* next = first->next;
        if (d) {
            d->free_cor_pts(first->points);
            // Cleared so that the release below does not free the points a second time.
            first->points = nullptr;
        }
        // Cut off so that the release below ends at this line; the rest of the chain is held in
        // next.
        first->next = nullptr;
        xsec_free_corr_list(first);   // the line (and its points when no display is registered)
        first = next;
    }
}

int cor_compare_depth(const corr_data* a, const corr_data* b) {
    const xsec_display_routines* d = xsec_display();
    if (!d) {
        err_set("cor_compare_depth", ERR_INTERNAL, "The cross-section display routines are not registered", nullptr);
        // The same 0 as for equal lines: only the fault on the stack tells them apart.
        return 0;
    }
    return compare(d, a, b);
}

corr_data* sort_cor(int n, corr_data* first, int32_t* current) {
    const xsec_display_routines* d = xsec_display();
    if (n < 2 || !first) return first;
    if (!d) {
        err_set("sort_cor", ERR_INTERNAL, "The cross-section display routines are not registered", nullptr);
        return nullptr;
    }
    // Exchange sort: pass p brings a lower line found further on to place p. Pairs that compare as
    // 0 stay as they are.
    for (int p = 0; p < n - 1; ++p)
        for (int q = p + 1; q < n; ++q) {
            corr_data* lp = d->get_nth_cor(first, p);
            corr_data* lq = d->get_nth_cor(first, q);
            if (compare(d, lq, lp) >= 0) continue;
            exchange(lp, lq);
            if (current && *current == p + 1)
                *current = q + 1;
            else if (current && *current == q + 1)
                *current = p + 1;
        }
    return first;
}
