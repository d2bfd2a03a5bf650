// The sample export of examples/workarea imported through the import dialog
// into a new well of a scratch work area, as a user marks it up: the well's
// name and KB, its four logs with their curve types, and its tops. The
// settings root gets what a host gives a new one (the default dictionaries
// and curve type list) and the work area the sample's list. Also the white
// page and the program runs the display pictures share.
#pragma once
#include "tests/import/dialog/sample_root_fixture.h"
#include "tests/support/real_readers.h"

#include "graphics/plot/plot_ctx.h"
#include "display/tracks/plot_select.h"
#include "graphics/plot/plot_lines.h"
#include "import/pages/dt_logs.h"
#include "import/reformat/log_building.h"
#include "platform/sys/process.h"
#include "store/well/curve_records.h"
#include "store/well/well_file.h"
#include "store/well/well_records.h"
#include "workarea/list/workarea_list.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {

namespace sample_well {
namespace fs = std::filesystem;
using plat::testing::dialog_driver;

inline const fs::path examples = FENWOLD_EXAMPLES;
inline const fs::path source_root = examples.parent_path();

// The well as the store gives it back.
struct imported_well {
    std::vector<well_log> curves;
    tops_set tops;
    const well_log* named(const char* mnemonic) const {
        for (const well_log& c : curves)
            if (std::strncmp(c.desc.name, mnemonic, sizeof c.desc.name) == 0) return &c;
        return nullptr;
    }
};

class SampleWellImport : public SampleRoot {
  protected:
    // The sample's well name, KB, logs and tops marked up in the dialog and
    // written by Reformat as a new well; the well file's path.
    std::string import_sample() {
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, (examples / "workarea" / "fenwold_demo_1.txt").string());
            well_info_step(dlg);
            logs_step(dlg);
            tops_step(dlg);

            t::on_next_dialog([](dialog_driver& e) {
                e.type(EDITOR_IDENT, "100/07-12-045-23W4/00");
                e.click(plat::idc_ok);
            });
            d.click(plat::idc_ok);
        });
        if (t::boxes().empty()) return "";
        const std::string& said = t::boxes().back().text;
        if (said.find("has been reformated to:\n") == std::string::npos) return "";
        return work_area.file(said.substr(said.rfind('\n') + 1));
    }

    static std::optional<imported_well> read_well(const std::string& file) {
        r3_handle h = WELL_OPEN(file.c_str(), R3_MODE_READ);
        if (h <= 0) return std::nullopt;
        imported_well w;
        WELL_GETALLCURVE(h, CRV_GET_ALL, &w.curves, WELL_DATA_SET);
        auto tops = well_gettops(h, WELL_DATA_SET);
        if (tops) w.tops = *tops;
        well_close(h);
        return w;
    }
};

} // namespace sample_well

using sample_well::SampleWellImport;
using sample_well::imported_well;

// A metafile's background is black until something is drawn over it.
inline void white_page(plat::hdc dc, const plat::rect& page) {
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, plat::rgb(255, 255, 255));
    plat::hbrush brush = plat::create_solid_brush(plat::rgb(255, 255, 255));
    plat::hgdiobj pen_before = plot_use_pen(dc, pen), brush_before = plat::select_object(dc, brush);
    const plat::point outline[4] = {{page.left, page.top}, {page.right, page.top}, {page.right, page.bottom},
                                    {page.left, page.bottom}};
    const clip_box box = rect_swap_mid(page);
    plot_polygon(dc, outline, 4, &box);
    plat::select_object(dc, brush_before);
    plot_use_pen(dc, pen_before);
    plat::delete_object(brush);
    plat::delete_object(pen);
}

} // namespace fwtest
