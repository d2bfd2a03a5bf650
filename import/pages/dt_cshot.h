// The check-shot page: a section with a depth and a time column, a depth
// datum with its units and a time datum (an elevation too, without units
// of its own), the unit of the times ("seconds" 0, "milliseconds" 1) and
// whether they are one-way or two-way times.
//
// What stays true:
// - Exactly one of "One Way Time" and "Two Way Time" is set once the
//   dialog has started; clicking the one already set changes nothing.
// - Choosing a unit or a time way converts nothing on the page: the
//   reformat applies them when it reads the columns.
#pragma once
#include "import/pages/dt_page.h"

class DTcshot : public dt_page {
  public:
    explicit DTcshot(AsciiView& view);

    // "One Way Time" (true) or "Two Way Time" (false).
    bool one_way() const;
    void set_one_way(bool one_way);
    // The time unit list's selection: 0 seconds, 1 milliseconds, -1 none.
    int32_t time_unit() const { return choice_values()[0]; }
    void set_time_unit(int32_t index);
};
