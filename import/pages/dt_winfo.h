// The well information page: the well's name and KB elevation, typed or
// picked in the preview, and the KB's units ("Meters" 0, "Feet" 1). It has
// no section and no columns; its two fields are picked text (DT_IDENT).
//
// What stays true:
// - The page reads its controls when one of its two edits is entered, and
//   never when one is left: a field stays active until a pick completes,
//   another field becomes active or another tab is shown.
// - A KB refused by its range check is not checked again when the focus
//   comes back to it, so the refusal is shown once.
// - A reset puts the KB back to 0, shown as "0.0", and the units to metres.
#pragma once
#include "import/pages/dt_page.h"

class DTwinfo : public dt_page {
  public:
    explicit DTwinfo(AsciiView& view);

    void reset_page() override;

    float kb_elevation() const { return datum_values()[0]; }
    int32_t kb_units() const { return choice_values()[0]; }

  protected:
    bool on_command(int id, unsigned code, plat::hwnd control) override;
    void on_field_enter(int id) override;

  private:
    int refused_ = 0; // the edit a refused value sent the focus back to
};
