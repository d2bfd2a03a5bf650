// What the trace reader targets share, made once for the process: a well
// with a time-depth pair (5020 and 5021) and a log display with a
// time-depth function, a sonic and a reference curve, all from a sonic of
// 100 us/ft over 0-3000 ft at a 4 ms time step; message boxes answered at
// once. After each input the well and the display are put back as they
// were, so what one input added never meets the next.
#pragma once
#include "display/lists/curve_list.h"
#include "display/seismic/well_display.h"
#include "display/timedepth/td_axes.h"
#include "display/timedepth/time_depth.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/xsection/xsec_wells.h"

#include <cstring>
#include <memory>
#include <vector>

namespace fwfuzz {

class seismic_env {
  public:
    static constexpr int32_t time_step = 4000;   // two-way microseconds

    seismic_env() {
        byte_order_detect();
        plat::set_message_box_handler([](const plat::message_box_request&) { return plat::id_ok; });
        curve_init_cntl();
        curve_new_list(&list_);
        sonic_curve_ = constant_sonic();
        sonic_ = td_init_TD_sonic(&sonic_curve_);
        sonic_ref_ = sonic_.get();
        td_ = td_init_td_info();
        td_->sample_interval = time_step;
        int32_t mode = TD_MODE_NONE;
        td_create(td_.get(), sonic_.get(), &mode, 0, 0, nullptr, nullptr);
        reference_.desc.step = 1.0f;
        display_.curves = &list_;
        display_.td = td_.get();
        display_.sonic = &sonic_ref_;
        display_.reference_curve = &reference_ref_;
        display_.ref_elevation = 100.0f;
        add_td_pair();
        reset();
        err_clear();
    }
    seismic_env(const seismic_env&) = delete;
    seismic_env& operator=(const seismic_env&) = delete;

    xs_well& well() { return well_; }
    well_display& display() { return display_; }

    // The well keeps only its time-depth pair and the display no curves;
    // both depth ranges and the amplitude range as they began.
    void reset() {
        well_.curves.resize(2);
        well_.segy.clear();
        well_.info.kb = 100.0f;
        well_.info.top_depth = 500.0f;
        well_.info.bottom_depth = 600.0f;
        well_.amp_low = well_.amp_high = 0;
        while (curve_node* n = curve_nth(&list_, 0)) curve_delete(&list_, n);
        display_.min_depth = 500.0f;
        display_.max_depth = 600.0f;
        err_clear();
    }

  private:
    static well_log constant_sonic() {
        well_log c;
        c.type = 5500;
        c.instance = 1;
        c.index_kind = td::index_depth;
        std::strcpy(c.desc.name, "DT");
        c.desc.top_depth = 0.0f;
        c.desc.step = 5.0f;
        c.desc.bottom_depth = 3000.0f;
        c.sample_count = 601;
        c.samples.assign(601, 100.0f);
        return c;
    }

    void add_td_pair() {
        xs_curve d, t;
        d.log = td_->depth_to_time;
        d.log.type = CRV_TD_DEPTH;
        t.log = td_->time_to_depth;
        t.log.type = CRV_TD_TIME;
        well_.curves.push_back(std::move(d));
        well_.curves.push_back(std::move(t));
    }

    plist list_{};
    well_log sonic_curve_;
    std::unique_ptr<TD_sonic> sonic_;
    TD_sonic* sonic_ref_ = nullptr;
    std::unique_ptr<td_info> td_;
    well_log reference_;
    well_log* reference_ref_ = &reference_;
    well_display display_;
    xs_well well_;
};

// The process's one environment, made on first use.
inline seismic_env& seismic() {
    static seismic_env env;
    return env;
}

} // namespace fwfuzz
