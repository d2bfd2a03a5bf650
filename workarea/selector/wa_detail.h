// What a well or cross-section file of a work area holds, read for the
// selector's information list and for the printed list of a folder: the
// readers fill one wasl_detail, wa_summary_lines turns it into the lines of
// the information list.
//
// A reader run for the selector's detail worker is handed the worker's
// cancel test: between its steps it stops at once when the selector is
// closing, and gives up when a newer request is waiting (which it leaves
// pending). A reader run without one reads everything.
#pragma once
#include "platform/types.h"
#include "store/well/curve_records.h"
#include "store/well/dd_codec.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"

#include <string>
#include <string_view>
#include <vector>

class wasl_cancel {
  public:
    virtual ~wasl_cancel() = default;
    // The selector is closing: stop at once.
    virtual bool quit() = 0;
    // A newer request waits: give up (it stays pending).
    virtual bool newer() = 0;
};

// One well of a cross section: the path of the well's file as the cross
// section stores it (empty without one) and the well's info record.
struct wasl_xsec_well {
    std::string path;
    well_info info{};
};

struct wasl_detail {
    int curve_count = 0; // -1 for a cross section
    std::vector<ddinfo_entry> db;
    data_dict dict{}; // header and fields of the entry's dictionary (released by wasl_free_data)
    std::vector<well_log> curves;
    int tops = 0, cshots = 0, tvd = 0, deviation = 0;
    std::vector<wasl_xsec_well> wells;
    well_header* header = nullptr;
    std::vector<well_log> synthetics;
};

enum wasl_read_result : int { WASL_READ_DONE = 0, WASL_READ_STOPPED = 1, WASL_READ_FAILED = -1 };

// Reads the well named by the entry's FILENAME field in the folder. FAILED
// when the file does not open (the fault on the error stack); STOPPED when
// the cancel test ended the reading. The file is closed on every way out.
int wasl_well_detail(std::string_view entry, const std::string& folder, wasl_detail* detail,
                     wasl_cancel* cancel);
// The same for a cross section; its reports are made under "Import".
int wasl_xsec_detail(std::string_view entry, const std::string& folder, wasl_detail* detail,
                     wasl_cancel* cancel);
void wasl_free_data(wasl_detail* detail);

// One line of the information list; `checked` lines are preceded by the
// newer-request test while they are written.
struct wasl_summary_line {
    std::string text;
    bool checked = false;
};
std::vector<wasl_summary_line> wa_summary_lines(const wasl_detail& detail);
// The comment cut into the pieces the summary shows.
std::vector<std::string> wa_summary_comment_pieces(std::string_view comments);

// Writes the summary into the selector's information list (14012) and,
// with the owner-edit flag, the header's well identifier into the name edit
// (14013). Stops when a newer request waits. Returns false when it stopped.
bool wa_summary_text(plat::hwnd dialog, const wasl_detail& detail, int owner_edit,
                     wasl_cancel* cancel);
