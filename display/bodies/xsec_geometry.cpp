// Release and walk routines of cross-section bodies and correlations.
#include "display/bodies/xsec_geometry.h"

#include "store/xsection/xsec_display.h"

#include <cstdlib>

void poly_free_tree(plist* list, body_poly* first) {
    for (body_poly* p = first; p;) {
        auto* next = static_cast<body_poly*>(plist_step(PLIST_NEXT, p));
        std::free(p->relations);
        p->relations = nullptr;
        p->relation_count = 0;
        plist_remove_all(&p->top);
        plist_remove_all(&p->bottom);
        poly_free_tree(&p->children, static_cast<body_poly*>(plist_first(&p->children)));
        plist_remove(list, p);
        p = next;
    }
}

corr_data* get_nth_cor(corr_data* first, int n) {
    corr_data* c = first;
    for (int i = 0; c && c->next && i < n; ++i) c = c->next;
    return c;
}

void free_cor_pts(cor_pts* first) {
    while (first) {
        cor_pts* next = first->next;
        std::free(first);
        first = next;
    }
}

// Worked in extended precision, so two lines compared at a shared x agree
// to the last bit of a double.
double lerp(double x0, double y0, double x1, double y1, double x) {
    long double a0 = x0, b0 = y0, a1 = x1, b1 = y1, at = x;
    return static_cast<double>(b0 + (b1 - b0) / (a1 - a0) * (at - a0));
}

void xsec_geometry_register() {
    static const xsec_display_routines routines{poly_free_tree, get_nth_cor, free_cor_pts, lerp};
    xsec_register_display(&routines);
}
