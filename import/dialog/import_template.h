// Import templates: the settings of the import dialog's section pages kept
// in an INI file (extension "tpl") for files of one layout. For each page
// the state of its import box, the choices of its section start and end,
// and every descriptor's line, start and end (with the identifier text for
// identifier ends); plus the KB units and the check-shot time settings.
//
//   [OWNER]            OWNER=USER_DEFINED_ASCII, VERSION=3.0
//   [WELLINFO]         KB_UNIT=0 metres | 1 feet
//   [xxx_DATA_SECTION] IMPORT=0|1, DATA_SECTION=start,end, KEY=line,start,end[,identifier]
//   [CHECKSHOT_TYPES]  TIME_UNIT=0 seconds | 1 milliseconds, TIMEWAY=1 one way | 0 two way
//
// The commands (Load, Save, and the apply that Select ASCII repeats) are
// CFenwoldDlg's; these are the readers and writers beneath them.
//
// What stays true:
// - A key missing from the file reads as "-1,-1,-1,JUNK".
// - Whatever the file holds, a section choice outside the combo boxes' three
//   entries reads as none chosen, and a position that is no 32-bit number
//   reads as unset.
// - An identifier is everything after a key's third comma, commas included,
//   so an identifier taken from a comma-separated line comes back whole.
#pragma once
#include "import/pages/dt_descriptor.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFenwoldDlg;

constexpr const char* template_owner = "USER_DEFINED_ASCII";
constexpr const char* template_missing_key = "-1,-1,-1,JUNK";

// Reads IMPORT into the page's import box and DATA_SECTION into the start
// and end choices (-1 when none); a choice of an identifier or a line number
// gives descriptor 0 (start) or 1 (end) that kind.
void ReadTemplateSection(const std::string& file, const char* section, int32_t& start_choice,
                         int32_t& end_choice, plat::hwnd page, int import_box,
                         std::vector<dt_descriptor>& desc);

// Reads the keys of the first `count` descriptors into their positions;
// gives back the identifiers of identifier ends (descriptors 0 and 1).
void ReadTemplateKeys(const std::string& file, size_t count, std::vector<dt_descriptor>& desc,
                      const char* section, std::string& start_ident, std::string& end_ident);

// Writes the whole template into `file`. False when a write failed: the
// error stack then says which file.
bool WriteTemplate(CFenwoldDlg& dlg, const std::string& file);

// One section's IMPORT and DATA_SECTION, from the page's controls.
bool WriteTemplateSection(const std::string& file, const char* section, plat::hwnd page,
                          int start_combo, int end_combo, int import_box);
// One key per descriptor; identifier descriptors take the text of the start
// edit (descriptor 0) or the end edit (the others).
bool WriteTemplateKeys(const std::string& file, size_t count,
                       const std::vector<dt_descriptor>& desc, const char* section,
                       plat::hwnd page, int start_edit, int end_edit);
