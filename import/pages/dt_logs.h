// The logs page: where the log section lies, how its depths are known
// (a depth column, or a start depth and a sample interval), the resampling
// step, the null value of the file, gap filling, and which curve each data
// column holds (the curve cross-reference, opened with "X-Ref Curves").
//
// What stays true:
// - In column mode the depth column is chosen from the section's columns;
//   in parameter mode the start depth and interval edits are the ones
//   enabled and no depth column is selected.
// - A reset puts the page back in column mode.
// - The cross-reference opens only over a defined section, and in column
//   mode only once a depth column is chosen.
#pragma once
#include "import/pages/dt_page.h"
#include "import/xref/xref_dlg.h"

enum : int {
    LOGS_START_COMBO = 1350,
    LOGS_END_COMBO = 1351,
    LOGS_START_EDIT = 1352,
    LOGS_END_EDIT = 1353,
    LOGS_START_DEPTH = 1354,
    LOGS_INTERVAL = 1355,
    LOGS_RESAMPLE = 1356,
    LOGS_NULL = 1357,
    LOGS_COLUMN_MODE = 1358,
    LOGS_PARAMETER_MODE = 1359,
    LOGS_DEPTH_COLUMN = 1360,
    LOGS_START_DEPTH_LABEL = 1361,
    LOGS_INTERVAL_LABEL = 1362,
    LOGS_XREF = 1363,
    LOGS_IMPORT = 1364,
    LOGS_FILL_GAPS = 1139,
};

// The descriptor of the depth column in the page's table.
constexpr size_t logs_depth_descriptor = 2;

// Bits of read_sampling_params' answer.
enum : int {
    SAMPLING_BAD_START = 1,
    SAMPLING_BAD_INTERVAL = 2,
    SAMPLING_BAD_RESAMPLE = 4,
};

class DTlogs : public dt_page {
  public:
    explicit DTlogs(AsciiView& view);
    ~DTlogs() override;

    void reset_page() override;
    void set_user_folder(const char* folder) override;
    void set_kb_units_copy(int32_t units) override { kb_units_ = units; }
    void clear_cross_reference() override { xref_.clear_entries(); }
    std::span<const xref_entry> xref_entries() const override { return xref_.entries(); }

    // 1 depths from a column, 0 from a start depth and an interval.
    int32_t depth_mode() const { return depth_mode_; }
    int32_t kb_units_copy() const { return kb_units_; }
    bool fill_gaps() const;
    // Reads the start depth, sample interval and resample step edits: 0, or
    // the SAMPLING_ bits of the ones that are missing or not numbers. An
    // empty resample step takes the interval.
    int read_sampling_params(float& start_depth, float& sample_interval,
                             float& resample_step) const;

    // "X-Ref Curves".
    void OnXref();
    XrefDlg& xref() { return xref_; }

  protected:
    bool on_init_dialog() override;
    bool on_command(int id, unsigned code, plat::hwnd control) override;
    void on_field_leave(int id) override;

  private:
    void set_depth_mode(int32_t mode);

    int32_t depth_mode_ = 1;
    int32_t kb_units_ = 1;
    XrefDlg xref_;
};
