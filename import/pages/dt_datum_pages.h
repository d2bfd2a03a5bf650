// The section pages that place their depths against one datum elevation:
// tops (depth and label columns), TVD (measured and true vertical depth),
// deviation as X, Y, Z and deviation as measured depth, inclination and
// azimuth. Each has its section, its columns, the datum and the datum's
// units ("Meters" 0, "Feet" 1); the common handlers do the rest.
//
// What stays true:
// - A datum typed into its edit is taken when the edit is left, on every
//   one of these pages, so that a tab switch or the reformat never sees a
//   value older than the one shown.
#pragma once
#include "import/pages/dt_page.h"

class dt_datum_page : public dt_page {
  public:
    using dt_page::dt_page;
    // The datum elevation as last taken from its edit (-999 unset).
    float datum() const { return datum_values()[0]; }
    // The datum's units: 0 metres, 1 feet, -1 none chosen.
    int32_t units() const { return choice_values()[0]; }
};

class DTtops : public dt_datum_page {
  public:
    explicit DTtops(AsciiView& view);
};

class DTtvd : public dt_datum_page {
  public:
    explicit DTtvd(AsciiView& view);
};

class DTdevxyz : public dt_datum_page {
  public:
    explicit DTdevxyz(AsciiView& view);
};

class DTdeviad : public dt_datum_page {
  public:
    explicit DTdeviad(AsciiView& view);
};
