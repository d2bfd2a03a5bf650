// Dialogs of the work-area library: the work-area selector in its three
// faces (the selector proper, the cross-section well picker and the
// synthetics well picker), its print options, and the small dialogs of the
// work-area list: delete question, sort order, entry name, well identifier,
// project mode and the attribute form.
#include "platform/ui/resources.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

// Builds the templates of the work-area dialogs, together with the one icon they need, as constant
// data that workarea_dialogs() returns in a single table. The selector's three faces are put
// together from macros that expand to comma-separated control rows, so an edit to a macro reaches
// every face that uses it. Ids tie the rows to the code that runs the dialogs, and coordinates in
// different macros are chosen to fit each other. The style here already includes ws_visible, so
// the template rows do not add it.
constexpr uint32_t modal = ds_modalframe | ws_popup | ws_caption | ws_sysmenu | ws_visible;
// Built on ws_child without ws_visible or ws_tabstop, so such a control is neither drawn nor
// reached with Tab, and its 10 by 10 size at the origin does not matter.
constexpr uint32_t hidden = ws_child; // present for the file frame, never shown

// The parts every face of the selector shares are repeated in each table;
// the comments name the rows that differ.
#define WASEL_ENTRY_PART                                                                    \
    ltext(14000, "Select Well", 6, 6, 110, 9), ltext(14011, " ", 116, 6, 44, 9, ss_right), \
        edit(14013, 6, 16, 154, 12),                                                       \
        listbox(14010, 6, 31, 154, 116, lbs_extendedsel),                                  \
        {"listbox", 14009, "", 6, 31, 154, 116,                                            \
         child | ws_tabstop | ws_border | ws_vscroll | lbs_notify},                        \
        pushbutton(14001, "Sort...", 6, 151, 48, 14),                                      \
        pushbutton(14016, "Delete...", 59, 151, 48, 14),                                   \
        pushbutton(14026, "Print...", 112, 151, 48, 14)

// The text 14184 and the combo 14185 start at the same point, 174, 52, so they are two forms of
// one field and only one can be seen properly at a time. The macro ends without a comma; the array
// that uses it supplies one.
#define WASEL_PROJECT_PART                                                     \
    ltext(14181, "Quellmore Project:", 174, 16, 146, 9),                       \
        ltext(14182, "", 174, 26, 146, 9, ss_sunken),                          \
        ltext(14183, "Velk Workspace:", 174, 42, 146, 9),                      \
        ltext(14184, "", 174, 52, 146, 9, ss_sunken),                          \
        combobox(14185, 174, 52, 146, 80, cbs_dropdownlist | ws_vscroll)

// These ids are the ones the classic Windows file dialog uses for its own controls: 1121 folders,
// 1137 drives, 1152 file name, 1120 file list and 1136 file types. They must not be renumbered.
// The last three are hidden yet still have to exist, because the frame works with them.
#define WASEL_FOLDER_PART                                                             \
    ltext(1088, "", 174, 16, 146, 9), listbox(1121, 174, 27, 146, 54),                \
        ltext(1091, "Dri&ves:", 174, 86, 34, 9),                                      \
        combobox(1137, 208, 84, 112, 60, cbs_dropdownlist),                           \
        {"edit", 1152, "", 0, 0, 10, 10, hidden}, {"listbox", 1120, "", 0, 0, 10, 10, hidden}, \
        {"combobox", 1136, "", 0, 0, 10, 10, hidden | cbs_dropdownlist}

// The Directory box spans 4 to 104 and frames whichever of the project or folder rows are in use.
// The bottom buttons sit at 151, level with Sort, Delete and Print of the entry part, so the two
// macros have to be moved together.
#define WASEL_RIGHT_PART                                                         \
    groupbox(14180, "Directory", 168, 4, 158, 100),                              \
        groupbox(14027, "Import File Format", 168, 108, 158, 38),                \
        combobox(14028, 174, 122, 100, 90, cbs_dropdownlist | ws_vscroll),       \
        pushbutton(14008, "Import...", 278, 121, 42, 14),                        \
        defpushbutton(1, "OK", 168, 151, 50, 14), pushbutton(2, "Cancel", 222, 151, 50, 14), \
        pushbutton(14002, "&Help", 276, 151, 50, 14)

// y is the top of the label and the list begins 10 units lower: with 170 the list runs from 180 to
// 244, which leaves 10 units in the 254 high selector.
#define WASEL_INFO_PART(y)                                                         \
    ltext(14007, "Well Information", 6, y, 200, 9),                                \
        listbox(14012, 6, y + 10, 320, 64, ws_hscroll)

// Holds the project rows and the folder rows at once, although both fill the same area from x 174.
// The code has to show one set and hide the other.
constexpr control_template selector[] = {
    WASEL_ENTRY_PART, WASEL_RIGHT_PART, WASEL_PROJECT_PART, WASEL_FOLDER_PART,
    WASEL_INFO_PART(170),
};

// The cross-section well picker: one well at a time from the entry list,
// gathered in the list of chosen wells below it.
constexpr control_template cretxs_selector[] = {
    WASEL_ENTRY_PART,
    WASEL_RIGHT_PART,
    WASEL_PROJECT_PART,
    WASEL_FOLDER_PART,
    WASEL_INFO_PART(170),
    ltext(-1, "Wells of the new cross section:", 6, 250, 200, 9),
    {"listbox", 14015, "", 6, 260, 262, 58,
     child | ws_tabstop | ws_border | ws_vscroll | lbs_notify},
    pushbutton(14021, "Add >>", 274, 260, 52, 14),
    pushbutton(14014, "Remove", 274, 278, 52, 14),
};

// The synthetics well picker: a plain dialog, so no folder list; the wells
// passed in and added show in the extended list below.
constexpr control_template brisvane_selector[] = {
    WASEL_ENTRY_PART,
    WASEL_RIGHT_PART,
    WASEL_PROJECT_PART,
    WASEL_INFO_PART(170),
    ltext(-1, "Wells for synthetics:", 6, 250, 200, 9),
    listbox(14015, 6, 260, 262, 58, lbs_extendedsel),
    pushbutton(14021, "Add >>", 274, 260, 52, 14),
    pushbutton(14014, "Remove", 274, 278, 52, 14),
};

// The ws_group on 14405 starts a second exclusive group. Without it, choosing a curve list style
// could clear the choice between printing and saving.
constexpr control_template print_options[] = {
    groupbox(-1, "Output", 6, 4, 244, 56),
    radiobutton(14401, "Print", 12, 16, 60, 10, ws_group | ws_tabstop),
    radiobutton(14402, "Save to file", 12, 28, 70, 10),
    edit(14408, 12, 41, 180, 12),
    pushbutton(14404, "Browse...", 196, 40, 48, 14),
    groupbox(-1, "Curve list", 6, 64, 244, 50),
    radiobutton(14405, "None (list wells only)", 12, 76, 220, 10, ws_group | ws_tabstop),
    radiobutton(14406, "Short (labels only)", 12, 88, 220, 10),
    radiobutton(14407, "Long (includes depth range of each curve)", 12, 100, 230, 10),
    defpushbutton(1, "OK", 256, 8, 50, 14),
    pushbutton(2, "Cancel", 256, 26, 50, 14),
    pushbutton(14400, "Help", 256, 44, 50, 14),
};

// The text starts at x 40 to leave the left strip free for the question mark, which is painted and
// so has no row here. The ids do not follow the screen order: Yes All is 14204 but stands before
// No, 14203.
constexpr control_template delete_question[] = {
    ltext(14201, "FILENAME?", 40, 10, 200, 20),
    defpushbutton(14202, "Yes", 10, 40, 50, 14),
    pushbutton(14204, "Yes All", 66, 40, 50, 14),
    pushbutton(14203, "No", 122, 40, 50, 14),
    pushbutton(2, "Cancel", 178, 40, 50, 14),
};

// Derives every id of a row from n: row 3 gets combo 14034 and radio buttons 14045 and 14055. Ten
// rows fill the ranges exactly. An eleventh would give its combo 14042, the id of Help, and its
// first radio button 14053, already used in row 1. The ws_group on the first button of each row
// keeps the rows' choices apart.
#define SORT_ROW(n, y)                                                                     \
    ltext(-1, #n, 8, y + 2, 12, 9), combobox(14031 + n, 22, y, 150, 100, cbs_dropdownlist | ws_vscroll), \
        radiobutton(14042 + n, "", 180, y + 2, 12, 10, ws_group | ws_tabstop),             \
        radiobutton(14052 + n, "", 198, y + 2, 12, 10)

// Rows are 16 units apart, from 34 to 178. OK and Cancel have the ids 14160 and 14161 instead of
// the usual 1 and 2, so code that expects the standard ids will not see these buttons.
constexpr control_template sort_order[] = {
    ltext(14031, "Well Type", 8, 8, 80, 9),
    combobox(14030, 90, 6, 124, 100, cbs_dropdownlist | ws_vscroll),
    ltext(-1, "Sort keys", 22, 24, 100, 9),
    ltext(-1, "A", 181, 24, 10, 9),
    ltext(-1, "D", 199, 24, 10, 9),
    SORT_ROW(1, 34), SORT_ROW(2, 50), SORT_ROW(3, 66), SORT_ROW(4, 82), SORT_ROW(5, 98),
    SORT_ROW(6, 114), SORT_ROW(7, 130), SORT_ROW(8, 146), SORT_ROW(9, 162), SORT_ROW(10, 178),
    pushbutton(14064, "Default Sort", 222, 34, 64, 14),
    pushbutton(14063, "Clear Ordering", 222, 52, 64, 14),
    defpushbutton(14160, "OK", 222, 146, 64, 14),
    pushbutton(14161, "Cancel", 222, 162, 64, 14),
    pushbutton(14042, "Help", 222, 178, 64, 14),
};

// The default is an es_readonly edit, so its text can be selected but not typed over. The label
// 14120 has its own id and can be reworded by code; the label of the default cannot be told from
// other -1 controls.
constexpr control_template entry_name[] = {
    ltext(14120, "Name:", 8, 10, 90, 9),
    edit(14121, 100, 8, 120, 12),
    ltext(-1, "Default Value:", 8, 28, 90, 9),
    edit(14123, 100, 26, 120, 12, es_readonly),
    defpushbutton(1, "OK", 20, 48, 56, 14),
    pushbutton(2, "Cancel", 84, 48, 56, 14),
    pushbutton(14122, "&Help", 148, 48, 56, 14),
};

// There is no Cancel button, and the template's style leaves out the system menu to match, so OK
// is the one button that finishes the dialog.
constexpr control_template well_id[] = {
    ltext(-1, "Default Well ID:", 8, 10, 70, 9),
    edit(14173, 80, 8, 130, 12, es_readonly),
    ltext(-1, "Well ID :", 8, 28, 70, 9),
    edit(14171, 80, 26, 130, 12),
    defpushbutton(1, "OK", 50, 48, 56, 14),
    pushbutton(14172, "Help", 114, 48, 56, 14),
};

// Standalone uses id 2, which the other dialogs give to Cancel. A result of 2 therefore means a
// real choice here and must not be handled as an abandoned dialog.
constexpr control_template project_mode[] = {
    ltext(-1, "Do you want to run in Project Mode or Standalone Mode?", 10, 10, 200, 18),
    defpushbutton(1, "Project Mode", 30, 36, 70, 14),
    pushbutton(2, "Standalone", 120, 36, 70, 14),
};

// The attribute form lays its fields and buttons out itself.
constexpr control_template fill_fields[] = {
    {"static", -1, "", 0, 0, 0, 0, ws_child},
};

// The import utility's file dialog: the classic frame's folder and drive
// lists stay; its name edit, file list and type list are kept out of sight,
// and the names of the importable files show in a list of their own.
constexpr control_template import_open[] = {
    ltext(1090, "Well &Name:", 6, 6, 150, 9),
    ltext(14309, " ", 116, 6, 44, 9, ss_right),
    edit(14305, 6, 16, 154, 12),
    listbox(14306, 6, 31, 154, 104, lbs_extendedsel),
    ltext(14308, "Well Filename:", 6, 140, 150, 9),
    edit(14307, 6, 150, 154, 12, es_readonly),
    ltext(-1, "&Folders:", 168, 6, 100, 9),
    ltext(1088, "", 168, 16, 150, 9),
    listbox(1121, 168, 27, 150, 76),
    ltext(1091, "Dri&ves:", 168, 108, 34, 9),
    combobox(1137, 204, 106, 114, 60, cbs_dropdownlist),
    {"edit", 1152, "", 0, 0, 10, 10, hidden},
    {"listbox", 1120, "", 0, 0, 10, 10, hidden},
    {"combobox", 1136, "", 0, 0, 10, 10, hidden | cbs_dropdownlist},
    {"button", 1040, "Read only", 0, 0, 10, 10, hidden},
    pushbutton(14313, "Find Now", 168, 126, 50, 14),
    defpushbutton(1, "OK", 168, 148, 48, 14),
    pushbutton(2, "Cancel", 220, 148, 48, 14),
    pushbutton(1038, "&Help", 272, 148, 46, 14),
};

// One empty text and no button: the user cannot answer this dialog, so the code that opens it must
// fill in the text and also close it.
constexpr control_template import_progress[] = {
    ltext(14140, "", 8, 8, 200, 48),
};

// Same as modal but without ws_sysmenu, which takes the close box out of the caption.
constexpr uint32_t no_sysmenu = ds_modalframe | ws_popup | ws_caption | ws_visible;

// A template is found by text or by number, as 14409 shows, so either kind of key must stay as the
// code asks for it. The two well pickers are 324 high instead of 254 because their extra list runs
// from 260 to 318.
constexpr dialog_template dialogs[] = {
    {"WORK_AREA_SELECTOR_DLG", "Work Area Selector", 0, 0, 332, 254, modal, 8, selector},
    {"CRETXS_SELECTOR_DLG", "Work Area Selector", 0, 0, 332, 324, modal, 8, cretxs_selector},
    {"BRISVANE_WASEL_DLG", "Work Area Selector", 0, 0, 332, 324, modal, 8, brisvane_selector},
    {14409, "Print Well List", 0, 0, 312, 120, modal, 8, print_options},
    {"WA_DELETE_DLG", "File Deletion", 0, 0, 238, 62, modal, 8, delete_question},
    {"SORT_BY_DIALOG", "Sort Order", 0, 0, 294, 198, modal, 8, sort_order},
    {"EDIT_ENT_DLG", "Edit Name", 0, 0, 228, 70, modal, 8, entry_name},
    {"CHANGE_WELLID_DLG", "Well ID", 0, 0, 220, 70, no_sysmenu, 8, well_id},
    {"IDD_PROJECT_MODE", "Modeling Setup", 0, 0, 220, 58, modal, 8, project_mode},
    {"FILL_FIELDS", "", 0, 0, 370, 100, modal, 8, fill_fields},
    {"ALTWAOPEN", "Import File", 0, 0, 324, 168, modal, 8, import_open},
    {"REFORMAT_WA_DLG", "Import Processing", 0, 0, 216, 64, ws_popup | ws_caption | ws_visible, 8, import_progress},
};

// The question mark the delete question paints.
constexpr pixel_palette_entry question_colours[] = {
    {'k', 0xFF1F3F8F},
    {'b', 0xFF2F6FD8},
    {'w', 0xFFFFFFFF},
};
// One string per pixel row and one letter per pixel: k draws the rim, b the disc and w the mark.
// The dot has no entry in the colour list and stands for the area outside the disc.
constexpr const char* question_rows[] = {
    "................................",
    "................................",
    "...........kkkkkkkkkk...........",
    ".........kkbbbbbbbbbbkk.........",
    ".......kkbbbbbbbbbbbbbbkk.......",
    "......kkbbbbbbbbbbbbbbbbkk......",
    ".....kbbbbbbbbbbbbbbbbbbbbk.....",
    "....kkbbbbbbwwwwwwwwbbbbbbkk....",
    "....kbbbbbbbwwwwwwwwbbbbbbbk....",
    "...kbbbbbbwwwwbbbbwwwwbbbbbbk...",
    "...kbbbbbbwwwwbbbbwwwwbbbbbbk...",
    "..kbbbbbbbbbbbbbbbbbwwwwbbbbbk..",
    "..kbbbbbbbbbbbbbbbbbwwwwbbbbbk..",
    "..kbbbbbbbbbbbbbbbwwwwbbbbbbbk..",
    "..kbbbbbbbbbbbbbbbwwwwbbbbbbbk..",
    "..kbbbbbbbbbbbbbwwwwbbbbbbbbbk..",
    "..kbbbbbbbbbbbbbwwwwbbbbbbbbbk..",
    "..kbbbbbbbbbbbbbwwwwbbbbbbbbbk..",
    "..kbbbbbbbbbbbbbwwwwbbbbbbbbbk..",
    "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..",
    "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..",
    "...kbbbbbbbbbbbbwwwwbbbbbbbbk...",
    "...kbbbbbbbbbbbbwwwwbbbbbbbbk...",
    "....kbbbbbbbbbbbwwwwbbbbbbbk....",
    "....kkbbbbbbbbbbwwwwbbbbbbkk....",
    ".....kbbbbbbbbbbbbbbbbbbbbk.....",
    "......kkbbbbbbbbbbbbbbbbkk......",
    ".......kkbbbbbbbbbbbbbbkk.......",
    ".........kkbbbbbbbbbbkk.........",
    "...........kkkkkkkkkk...........",
    "................................",
    "................................",
};
// The 32 by 32 given here must agree with the number of strings and with the length of each, so a
// change to the drawing's size has to be made in both places.
constexpr image_template icons[] = {
    {"WA_QUESTION_ICON", 32, 32, question_rows, question_colours},
};

// The second member carries the icon; the tables of the palette and trace dialogs leave it empty.
constexpr resource_table table{dialogs, icons, {}};
} // namespace

// Refers to constant data with static storage, so callers may keep the reference and must not free
// it.
const resource_table& workarea_dialogs() {
    return table;
}

} // namespace fwres
