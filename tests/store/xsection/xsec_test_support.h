// Helpers of the cross-section record tests: a scratch cross-section file
// open read-write, and correlation lines built in the test.
#pragma once
#include "store/xsection/xsec_file.h"
#include "tests/store/well/well_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace xsectest {

using namespace welltest;

inline xsec_info sample_xsec_info(int wells = 3) {
    xsec_info info{};
    std::strcpy(info.name, "North-South Line A");
    std::strcpy(info.text2, "tx2");
    info.units = 1;
    std::strcpy(info.text3, "tx3");
    info.well_count = wells;
    for (int i = 0; i < 4; ++i) info.values[i] = 10 + i;
    info.flag = 'F';
    info.value = -7;
    for (int i = 0; i < 4; ++i) info.doubles[i] = 0.5 * (i + 1);
    info.last_value = 0x01020304;
    return info;
}

class xsec_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        path = dir.file("section.xsc");
        xsec_info info = sample_xsec_info();
        handle = xsec_create(path.c_str(), &info);
        ASSERT_GT(handle, 0);
        ASSERT_EQ(err_code(), 0);
    }
    void TearDown() override {
        if (handle > 0) xsec_close(handle);
        err_clear();
    }
    fwtest::scratch_dir dir;
    std::string path;
    r3_handle handle = 0;
};

// A point at x with value y (shift 0) and recognisable carried fields.
inline cor_pts* make_point(float x, float y, float shift = 0.0f) {
    auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
    p->x = x;
    p->y = y;
    p->shift = shift;
    p->flags[0] = 1;
    p->flags[3] = 0xfe;
    for (int i = 0; i < 11; ++i) p->ints[i] = 100 + i;
    for (int i = 0; i < 10; ++i) p->shorts[i] = static_cast<int16_t>(-i);
    p->value = 2.5f;
    p->value2 = 77;
    return p;
}

// A line with points at (x, y) pairs, appended to the chain that starts at
// *first.
inline corr_data* add_line(corr_data** first, const char* name, std::initializer_list<std::pair<float, float>> pts) {
    auto* c = static_cast<corr_data*>(std::calloc(1, sizeof(corr_data)));
    std::memcpy(c->name, name, std::min(std::strlen(name), sizeof c->name));
    for (int i = 0; i < 9; ++i) c->values[i] = i + 1;
    cor_pts* last = nullptr;
    for (auto [x, y] : pts) {
        cor_pts* p = make_point(x, y);
        p->prev = last;
        (last ? last->next : c->points) = p;
        last = p;
    }
    corr_data** at = first;
    corr_data* prev = nullptr;
    while (*at) {
        prev = *at;
        at = &(*at)->next;
    }
    c->prev = prev;
    *at = c;
    return c;
}

inline int point_count(const corr_data* c) {
    int n = 0;
    for (const cor_pts* p = c->points; p; p = p->next) ++n;
    return n;
}

} // namespace xsectest
