// The page tables: for each kind of data its template, section controls,
// descriptors (key, control, next control, kind), report names, datums
// and lists.
#include "import/pages/dt_pages.h"

#include "import/pages/dt_cshot.h"
#include "import/pages/dt_datum_pages.h"
#include "import/pages/dt_logs.h"
#include "import/pages/dt_winfo.h"

namespace {

// Describes the seven import pages as constant data and builds the page object for a tab. Each
// page has small arrays for its fields, column names, datums and lists; a row of layouts gathers
// them as spans, and dt_layout and make_dt_page pick the row or class by tab index. A page keeps a
// reference to its row, so the tables have static storage and outlive every page. Position carries
// meaning throughout: rows follow dt_tab, descriptors follow their field rows, and stored
// selections follow the order of list entries.
const char* const metres_feet[] = {"Meters", "Feet"};
// Meters and Feet keep indexes 0 and 1 as in metres_feet, so a stored units index means the same
// in either list.
const char* const metres_feet_none[] = {"Meters", "Feet", ""};
const char* const time_units[] = {"seconds", "milliseconds"};

// The range takes in dt_datum_unset (-999), so a datum still unset lies within its limits.
constexpr float datum_low = -99999.0f;
constexpr float datum_high = 99999.0f;

const char* const no_start = "Please enter a start identifier that exists within the ASCII file.";
const char* const no_end = "Please enter an end identifier that exists within the ASCII file.";
const char* const no_ident = "Please enter an identifier that exists within the ASCII file.";

// Well information: two picked values, no section.
const dt_field_row winfo_fields[] = {
    {"WELLINFO_NAME", WINFO_NAME, WINFO_KB, DT_IDENT},
    {"WELLINFO_KB", WINFO_KB, WINFO_KB_UNITS, DT_IDENT},
};
const dt_choice_list winfo_choices[] = {{WINFO_KB_UNITS, metres_feet}};
// Starting at 0 instead of dt_datum_unset keeps this field from counting as a datum that waits for
// the well's KB: it is the KB itself.
const dt_datum_field winfo_datums[] = {{WINFO_KB, datum_low, datum_high, 0, 0.0f}};

// The third number moves the focus on after a pick: from the start edit 1352 to the end combo box
// 1351, then from the end edit 1353 to 1358, which has no descriptor of its own.
const dt_field_row logs_fields[] = {
    {"LOG_DS_SVAL", 1352, 1351, DT_BOF_EOF}, {"LOG_DS_EVAL", 1353, 1358, DT_BOF_EOF},
    {"LOG_DV_COL", 1360, 1356, DT_COLUMN},   {"LOG_DV_SD", 1354, 1355, DT_VALUE},
    {"LOG_DV_SI", 1355, 1356, DT_VALUE},     {"LOG_DV_RST", 1356, 1357, DT_VALUE},
    {"LOG_CD_NULL", 1357, 1363, DT_IDENT},
};
// One name per DT_COLUMN row, in the same order; a column added to the fields needs its name here
// too.
const char* const logs_columns[] = {"Depth Values"};

const dt_field_row tops_fields[] = {
    {"TOP_DS_SVAL", 1152, 1151, DT_BOF_EOF}, {"TOP_DS_EVAL", 1153, 1155, DT_BOF_EOF},
    {"TOP_DC_DEP", 1155, 1156, DT_COLUMN},   {"TOP_DC_LABEL", 1156, 1154, DT_COLUMN},
    {"TOP_DEP_DATUM", 1154, 1157, DT_VALUE},
};
const char* const tops_columns[] = {"Depth Values", "Labels"};
const dt_datum_field tops_datums[] = {{1154, datum_low, datum_high, 1157}};
const dt_choice_list tops_choices[] = {{1157, metres_feet}};

// Depth comes before time although its control number is higher (1308, then 1307). The row order,
// not the numbering, fixes the descriptor indexes: depth is 2 and time is 3.
const dt_field_row cshot_fields[] = {
    {"CSHOT_DS_SVAL", 1302, 1301, DT_BOF_EOF},    {"CSHOT_DS_EVAL", 1303, 1308, DT_BOF_EOF},
    {"CSHOT_DC_DEP", 1308, 1307, DT_COLUMN},      {"CSHOT_DC_TIME", 1307, 1304, DT_COLUMN},
    {"CSHOT_DATUM_DEP", 1304, 1305, DT_VALUE},    {"CSHOT_DATUM_TIME", 1305, 1309, DT_VALUE},
};
const char* const cshot_columns[] = {"Depth Values", "Time Values"};
const dt_datum_field cshot_datums[] = {{1304, datum_low, datum_high, 1309},
                                      {1305, datum_low, 99999.9f, 0}};
// The order sets the indexes in choice_values(): the time unit is 0 and the depth datum's units
// are 1.
const dt_choice_list cshot_choices[] = {{CSHOT_TIME_UNIT, time_units}, {1309, metres_feet_none}};

// The section edits here are 1324 and 1325; 1322 and 1323 are columns, unlike the numbering of the
// tops page.
const dt_field_row tvd_fields[] = {
    {"TVD_DS_SVAL", 1324, 1321, DT_BOF_EOF}, {"TVD_DS_EVAL", 1325, 1322, DT_BOF_EOF},
    {"TVD_DC_DEP", 1322, 1323, DT_COLUMN},   {"TVD_DC_TVD", 1323, 1326, DT_COLUMN},
    {"TVD_DEP_DATUM", 1326, 1328, DT_VALUE},
};
const char* const tvd_columns[] = {"Measured Depth", "True Vertical Depth"};
const dt_datum_field tvd_datums[] = {{1326, datum_low, datum_high, 1328}};
const dt_choice_list tvd_choices[] = {{1328, metres_feet}};

const dt_field_row xyz_fields[] = {
    {"XYZ_DS_SVAL", 1202, 1201, DT_BOF_EOF}, {"XYZ_DS_EVAL", 1203, 1205, DT_BOF_EOF},
    {"XYZ_DC_X", 1205, 1206, DT_COLUMN},     {"XYZ_DC_Y", 1206, 1207, DT_COLUMN},
    {"XYZ_DC_Z", 1207, 1204, DT_COLUMN},     {"XYZ_DATUM", 1204, 1208, DT_VALUE},
};
const char* const xyz_columns[] = {"X", "Y", "Z"};
const dt_datum_field xyz_datums[] = {{1204, datum_low, datum_high, 1208}};
const dt_choice_list xyz_choices[] = {{1208, metres_feet}};

const dt_field_row iad_fields[] = {
    {"IAD_DS_SVAL", 1252, 1251, DT_BOF_EOF}, {"IAD_DS_EVAL", 1253, 1255, DT_BOF_EOF},
    {"IAD_DC_MD", 1255, 1256, DT_COLUMN},    {"IAD_DC_INC", 1256, 1257, DT_COLUMN},
    {"IAD_DC_AZIM", 1257, 1254, DT_COLUMN},  {"IAD_DATUM", 1254, 1258, DT_VALUE},
};
const char* const iad_columns[] = {"Measured Depth", "Inclination", "Azimuth"};
const dt_datum_field iad_datums[] = {{1254, datum_low, datum_high, 1258}};
const dt_choice_list iad_choices[] = {{1258, metres_feet}};

// Rows must stay in dt_tab order, since the tab is the index. Template numbers don't follow it:
// the x,y,z page has 1205 and the inclination page 1204. A number may also serve as both template
// and control, as 1208 does, because the two are looked up separately.
const dt_page_layout layouts[dt_tab_count] = {
    {1208, "[WELL INFORMATION]", 0, 0, 0, 0, winfo_fields, {}, winfo_datums, winfo_choices, "", "",
     false},
    {1200, "[LOGS]", 1350, 1352, 1351, 1353, logs_fields, logs_columns, {}, {}, no_start, no_end,
     true, 1364},
    {1201, "[TOPS]", 1150, 1152, 1151, 1153, tops_fields, tops_columns, tops_datums, tops_choices,
     no_ident, no_ident, false, 1158},
    {1202, "[CHECKSHOTS]", 1300, 1302, 1301, 1303, cshot_fields, cshot_columns, cshot_datums,
     cshot_choices, no_start, no_end, true, 1310},
    {1203, "[TVD]", 1320, 1324, 1321, 1325, tvd_fields, tvd_columns, tvd_datums, tvd_choices,
     no_ident, no_ident, false, 1327},
    {1205, "[DEVIATION (X,Y,Z)]", 1200, 1202, 1201, 1203, xyz_fields, xyz_columns, xyz_datums,
     xyz_choices, no_ident, no_ident, false, 1209},
    {1204, "[DEVIATION (INCL,AZIM,MD)]", 1250, 1252, 1251, 1253, iad_fields, iad_columns,
     iad_datums, iad_choices, "Please enter an identifier that exists within the ASCII file",
     no_ident, false, 1259},
};

} // namespace

// Const data is local to its unit by default; the extern declaration in the header is what lets
// other units link to this array.
const char* const dt_tab_texts[dt_tab_count] = {
    "Well Information", "Logs", "Tops", "Check Shots", "TVD", "Deviation (x,y,z)",
    "Deviation (incl,azim,md)",
};

// The index is not checked: tab must be from 0 to dt_tab_count - 1.
const dt_page_layout& dt_layout(dt_tab tab) {
    return layouts[tab];
}

std::unique_ptr<dt_page> make_dt_page(dt_tab tab, AsciiView& view) {
    switch (tab) {
    case TAB_WELL_INFO:
        return std::make_unique<DTwinfo>(view);
    case TAB_LOGS:
        return std::make_unique<DTlogs>(view);
    case TAB_TOPS:
        return std::make_unique<DTtops>(view);
    case TAB_CHECK_SHOTS:
        return std::make_unique<DTcshot>(view);
    case TAB_TVD:
        return std::make_unique<DTtvd>(view);
    case TAB_DEV_XYZ:
        return std::make_unique<DTdevxyz>(view);
    case TAB_DEV_IAD:
        return std::make_unique<DTdeviad>(view);
    default:
        // A tab that reaches this branch still needs its own row in layouts, because the common
        // page works from that row alone.
        return std::make_unique<dt_page>(layouts[tab], view);
    }
}
