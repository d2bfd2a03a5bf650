/*
 * Turns a stamp into text by way of the platform's local time, with one shared formatter behind
 * the public text calls, which differ only in the kind they pass. Nothing is kept between calls.
 */
#include "store/base/dates.h"

#include "platform/sys/clock.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void format(const int* t, char* buffer, int kind) {
    if (!buffer) return;
    std::tm tm{};
    // A null stamp takes the same path as a failed conversion; the month is checked here because
    // it indexes the 12-entry table below.
    if (!t || !plat::local_time(*t, tm) || tm.tm_mon < 0 || tm.tm_mon > 11) {
        std::snprintf(buffer, date_text_size, " ");
        return;
    }
    const char* mon = months[tm.tm_mon];
    const int year = tm.tm_year + 1900;
    switch (kind) {
    case 0:
        std::snprintf(buffer, date_text_size, "%s-%02d-%04d", mon, tm.tm_mday, year);
        break;
    case 1:
        std::snprintf(buffer, date_text_size, "%s-%02d-%04d %02d:%02d:%02d", mon, tm.tm_mday, year,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
        break;
    default:
        // The double remainder keeps the year within 0 to 99 even if negative: 2010 gives 10, -1
        // gives 99.
        std::snprintf(buffer, date_text_size, "%s%02d/%02d %02d:%02d", mon, tm.tm_mday,
                      ((year % 100) + 100) % 100, tm.tm_hour, tm.tm_min);
        break;
    }
}

} // namespace

int* time_new() {
    int* t = static_cast<int*>(std::malloc(sizeof(int)));
    // When the allocation fails, null is returned and no time is read.
    if (t) time_now(t);
    return t;
}

// Stamps are 32-bit on disk; the clock is cut to that width.
void time_now(int* t) {
    if (t) *t = static_cast<int>(plat::clock_seconds());
}

void date_text(const int* t, char* buffer) { format(t, buffer, 0); }
void datetime_text(const int* t, char* buffer) { format(t, buffer, 1); }
void short_datetime_text(const int* t, char* buffer) { format(t, buffer, 2); }
void time_text(const int* t, char* buffer, int kind) { format(t, buffer, kind == 0 || kind == 1 ? kind : 2); }
