/*
 * Holds the table of error texts and turns it into message file sections. library_messages is the
 * one source: library_messages_file writes out the whole table, while add_missing_messages writes
 * only the sections an existing file lacks. Both format a section through section_text, so a new
 * file and a completed one have the same layout. The table is built once and not changed
 * afterwards, so a new code or text needs an edit there and nowhere else in these routines.
 */
#include "store/base/message_texts.h"

#include "platform/sys/files.h"
#include "platform/sys/profile.h"

// The table is built on the first call, and every caller gets a reference to that same table. Each
// inner list becomes the STR_ lines of one section, so 3000067 with its three strings gives STR_0
// to STR_2. The lines are bare pointers to literals, which last as long as the program; a text
// built at run time would have to be kept alive elsewhere. Keep each code to one entry, since each
// entry is written as a section of its own.
const std::vector<message_text>& library_messages() {
    // Two texts on one line read as one sentence; a report that passes one
    // leaves the second "%s" empty.
    static const std::vector<message_text> texts = {
        {1000002, {"There is not enough memory to finish the operation.", "%s %s"}},
        {1000004, {"A routine was given an argument it cannot use.", "%s %s"}},
        {1000005, {"A step of the operation failed.", "%s %s"}},
        {1000006, {"A required file does not exist:", "%s %s"}},
        {1000009, {"A setting or data value is missing or cannot be used.", "%s%s"}},
        {1000011, {"No entries in workarea.", "%s"}},
        {1000300, {"A dialog box or resource cannot be used.", "%s %s"}},
        {1000500, {"The file cannot be created:", "%s %s"}},
        {1000501, {"The file cannot be opened:", "%s"}},
        {1000502, {"Writing to the file failed:", "%s %s"}},
        {1000503, {"Closing the file failed:", "%s"}},
        {1000504, {"Reading from the file failed:", "%s"}},
        {1000505, {"Moving within the file failed:", "%s"}},
        {1000506, {"A required file cannot be read:", "%s"}},
        {1000509, {"The path is not valid or does not exist:", "%s"}},
        {1000510, {"The file cannot be read:", "%s"}},
        {1000511, {"The file would overwrite one that is already there:", "%s"}},
        {1000516, {"The content of the file cannot be read:", "%s %s"}},
        {1000800, {"Too many record files are open at once."}},
        {1000801, {"A record file needs room for at least one index entry."}},
        {1000802, {"The file is not a record file of this suite:", "%s"}},
        {1000803, {"The header of the record file is damaged:", "%s"}},
        {1000804, {"The record file is not open.", "%s"}},
        {1000805, {"The record file holds no such record."}},
        {1000806, {"The record file is damaged:", "%s"}},
        {1000900, {"Too many trace files are open at once."}},
        {1000901, {"The trace file is not open."}},
        {1000902, {"The trace file holds no such trace.", "%s"}},
        {1000903, {"The trace holds no data.", "%s"}},
        {1000904, {"A trace holds from 1 to 65535 samples.", "%s"}},
        {1000905, {"The trace file has no room for more data."}},
        {1000906, {"The layout of the trace file cannot change while it holds data."}},
        {1000907, {"A curve occurrence counts from 1."}},
        {1000908, {"The trace file holds no information record."}},
        {1000909, {"A sample array was given without asking for one."}},
        {1000910, {"The trace file holds no such curve."}},
        {1000911, {"The trace file holds fewer curves of that kind."}},
        {1001001, {"The value is not a whole number:", "%s"}},
        {1001002, {"The value is not a number:", "%s"}},
        {1001003, {"The value must lie within", "%s"}},
        {1001004, {"The field does not hold a number:", "%s%s"}},
        {1001005, {"The field does not hold a whole number:", "%s%s"}},
        {1001006, {"The value of the field must lie within its range:", "%s%s"}},
        {3000001, {"The display's list pool cannot be made."}},
        {3000002, {"A display list cannot be made: its pool is not there."}},
        {3000005, {"No well file name was given.", "%s"}},
        {3000006, {"The file is not a well file:", "%s"}},
        {3000007, {"A record of the well file is missing, repeated or does not fit.", "%s"}},
        {3000008, {"The curves of the well cannot be read.", "%s"}},
        {3000020, {"No cross-section file name was given.", "%s"}},
        {3000021, {"The file is not a cross-section file:", "%s"}},
        {3000022, {"A record of the cross-section file is repeated or cannot be read."}},
        {3000043, {"The time-depth curve holds no samples."}},
        {3000045,
         {"The data dictionary changes from \"%s\" to \"%s\".",
          "Keep the values entered so far for the new form?"}},
        {3000046, {"The data dictionary is not of this kind of item. Please choose another."}},
        {3000047, {"The data dictionary has no template to make the name from."}},
        {3000048, {"Please fill in the field:", "%s"}},
        {3000051, {"The file is a record file of another kind and cannot be imported:", "%s"}},
        {3000052, {"The file is not of the kind being imported:", "%s (%s)"}},
        {3000054, {"The order of the list has changed. Save it for this work area?"}},
        {3000056, {"%s", "An entry of that name is already in the work area. Go on all the same?"}},
        {3000058, {"This folder holds no work area list. Create one?"}},
        {3000059, {"The data dictionary is not a %s dictionary and is skipped."}},
        {3000060, {"%s must be %s."}},
        {3000061, {"That file name is taken; the %s is saved as:", "%s"}},
        {3000066, {"The value is out of the range allowed for", "%s"}},
        {3000067, {"The work-area folder cannot be used:", "%s", "The program folder is used instead."}},
        {3000068, {"Please choose an entry first."}},
        {3005073, {"%s", "%s"}},
        {3005075, {"%s"}},
        {3005133, {"The value of %s must be one of:", "%s"}},
        {3005137, {"%s"}},
        {3005143, {"Please fill in the field:", "%s"}},
        {3005155, {"The file was written by an older version and is converted:", "%s%s"}},
        {3005156, {"The file was written by an older version and is converted:", "%s%s"}},
    };
    return texts;
}

namespace {

// Code 1000501 has two lines and gives a blank line, then "[1000501]", "HELP=0", "COUNT=2",
// "STR_0=The file cannot be opened:" and "STR_1=%s". The leading newline makes the blank line that
// sets a section off from the text before it. COUNT comes from the list itself, so it cannot drift
// from the number of STR_ lines.
std::string section_text(const message_text& m) {
    std::string text = "\n[" + std::to_string(m.code) + "]\nHELP=0\nCOUNT=" +
                       std::to_string(m.lines.size()) + "\n";
    // Numbers run from 0 to COUNT - 1. Lines are written as they stand, so a text in the table
    // must not contain a line break, which would split its entry.
    for (size_t i = 0; i < m.lines.size(); ++i)
        text += "STR_" + std::to_string(i) + "=" + m.lines[i] + "\n";
    return text;
}

} // namespace

// Only builds the text; storing it is left to the caller. Sections follow the order of the table.
std::string library_messages_file() {
    std::string text = "; Texts of the modelling library's error codes.\n";
    for (const message_text& m : library_messages()) text += section_text(m);
    return text;
}

// Works in two passes: it first collects the sections that are lacking, then reads the file and
// writes it back with them at the end. Running it again on a completed file finds nothing to add.
bool add_missing_messages(const std::string& file) {
    std::string missing;
    // A section counts as present when its COUNT can be found. Its texts are not compared with the
    // table, so wording edited in the file is kept, and a text changed in the table does not reach
    // files that already have the section.
    for (const message_text& m : library_messages())
        if (!plat::profile_value(file, std::to_string(m.code), "COUNT")) missing += section_text(m);
    // A complete file is neither read in full nor rewritten, so success here does not show that it
    // can be written.
    if (missing.empty()) return true;
    std::string text;
    // The old text must be had in full, because the file is replaced as a whole. Going on after a
    // failed read would lose the sections already there.
    if (!plat::read_file(file, text)) return false;
    // If the last line has no line end, the newline that opens the first added section would be
    // used up in ending it. Adding one here keeps the blank line between them.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return plat::replace_file(file, text + missing);
}
