// The field maps of the location systems, as tables, and the three
// conversions that walk them.
#include "workarea/dictionary/location_systems.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Converts between a flat list of code and value entries and a well header with its location
// fields, steered by one constant map per location system. Reading holds each list entry against
// the map of the chosen system: header codes go through apply_code into the header, location codes
// become fields with that system's ids. Writing puts the location fields first and then the header
// codes in table order, starting at index 5 because the entries before it are the caller's. The
// per-system functions at the end only bind a system number to these shared routines.
const loc_system loc_systems[loc_system_count] = {
    {LOC_CDN_FPS, "wcdn_fps", "CDN FEDERAL PERMIT SYSTEM"},
    {LOC_CDN_NTS, "wcdn_nts", "CDN NTS"},
    {LOC_CDN_PAP, "wcdn_pap", "CDN PROVINCIAL AREA PROSPEC"},
    {LOC_CDN_TWP, "wcdn_twp", "CDN TOWNSHIP / RANGE"},
    {LOC_WELLNAME, "wellname", "WELLNAME"},
    {LOC_INT_ANS, "wint_ans", "NORTH SEA (UK and NORWAY)"},
    {LOC_INT_INT, "wint_int", "INTERNATIONAL WELLS"},
    {LOC_INT_INT, "wint_itl", "INTERNATIONAL LOC. WELL"},
    {LOC_SMERVOK, "wsmervok", "SAUDI MERVOK"},
    {LOC_USA_GCO, "wusa_gco", "USA GULF COAST OFFSHORE"},
    {LOC_USA_SAP, "wusa_sap", "USA STATE AREA PROSPECT"},
    {LOC_USA_SCP, "wusa_scp", "USA STATE COUNTY PROSPECT"},
    {LOC_USA_TWP, "wusa_twp", "USA TOWNSHIP"},
    {LOC_USA_WTX, "wusa_wtx", "USA WEST TEXAS"},
};

const char* loc_system_dict_name(int32_t number) {
    // Indexed by the number itself, so place 0 is a null filler and the order must follow
    // loc_system_number, not loc_systems: number 1 gives "wcdn_nts", while loc_systems starts with
    // "wcdn_fps".
    static const char* const names[] = {nullptr,    "wcdn_nts", "wcdn_fps", "wcdn_pap", "wcdn_twp",
                                        "wint_int", "wint_int", "wint_ans", "wsmervok", "wusa_gco",
                                        "wusa_sap", "wusa_scp", "wusa_twp", "wusa_wtx", "wellname"};
    // The table has one place more than there are systems, so 14 is the last valid index. Numbers
    // such as 0, -1 or 15 give null, which a caller must test before using the name.
    return number >= 1 && number <= loc_system_count ? names[number] : nullptr;
}

namespace {

using slot = loc_header_slot;

// ---------------------------------------------------------------- header codes

// clang-format off

// Systems 1 to 4: identification, then the header fields in writer order.
constexpr loc_header_code cdn_header[] = {
    {slot::ident, "C9M35:", loc_write_empty},
    {slot::td_logged, "RM6K1:", loc_read | loc_write},
    {slot::text1, "3CEAM:", loc_read | loc_write},
    {slot::deepest_formation, "TMAKJ:", loc_read | loc_write},
    {slot::operator_name, "NKHLQ:", loc_read | loc_write},
    {slot::text4, "93A8P:", loc_read | loc_write},
    {slot::uwi_api, "17HN5:", loc_read | loc_write},
    {slot::comments_first, "54X8I:", loc_read | loc_write},
    {slot::comments_second, "3I7OO:", loc_write},
};

// System 12: those of systems 1 to 4 and the location description last.
constexpr loc_header_code usa_twp_header[] = {
    {slot::ident, "C9M35:", loc_write_empty},
    {slot::td_logged, "RM6K1:", loc_read | loc_write},
    {slot::text1, "3CEAM:", loc_read | loc_write},
    {slot::deepest_formation, "TMAKJ:", loc_read | loc_write},
    {slot::operator_name, "NKHLQ:", loc_read | loc_write},
    {slot::text4, "93A8P:", loc_read | loc_write},
    {slot::uwi_api, "17HN5:", loc_read | loc_write},
    {slot::comments_first, "54X8I:", loc_read | loc_write},
    {slot::comments_second, "3I7OO:", loc_write},
    {slot::loc_description, "X76MR:", loc_write},
};

// Systems 5 and 6.
constexpr loc_header_code int_header[] = {
    {slot::ident, "N24NK:", loc_write_empty},
    {slot::td_logged, "YIQ3T:", loc_read | loc_write},
    {slot::text1, "TR0DY:", loc_read | loc_write},
    {slot::deepest_formation, "L4VDK:", loc_read | loc_write},
    {slot::operator_name, "9B8PD:", loc_read | loc_write},
    {slot::text4, "9LCIH:", loc_read | loc_write},
    {slot::uwi_api, "XEFNR:", loc_read | loc_write},
    {slot::comments_first, "PW0A7:", loc_read | loc_write},
    {slot::comments_second, "BK1A3:", loc_write},
};

// Systems 7 and 9: those of systems 1 to 4 with value_c. Their second
// comment line uses the same code as systems 1 to 4.
constexpr loc_header_code offshore_header[] = {
    {slot::ident, "C9M35:", loc_write_empty},
    {slot::td_logged, "RM6K1:", loc_read | loc_write},
    {slot::text1, "3CEAM:", loc_read | loc_write},
    {slot::deepest_formation, "TMAKJ:", loc_read | loc_write},
    {slot::operator_name, "NKHLQ:", loc_read | loc_write},
    {slot::text4, "93A8P:", loc_read | loc_write},
    {slot::uwi_api, "17HN5:", loc_read | loc_write},
    {slot::value_c, "JXT1F:", loc_read | loc_write},
    {slot::comments_first, "54X8I:", loc_read | loc_write},
    {slot::comments_second, "3I7OO:", loc_write},
};

// System 8: no identification; text1 is read but never written.
constexpr loc_header_code smervok_header[] = {
    {slot::td_logged, "BLQV5:", loc_read | loc_write},
    {slot::text4, "AB5U4:", loc_read | loc_write},
    {slot::value_c, "JKF69:", loc_read | loc_write},
    {slot::comments_whole, "EQBJX:", loc_read | loc_write},
    {slot::text1, "3CEAM:", loc_read},
};

// Systems 10 and 11.
constexpr loc_header_code usa_state_header[] = {
    {slot::ident, "5JQKF:", loc_write_empty},
    {slot::td_logged, "VES6P:", loc_read | loc_write},
    {slot::text1, "HBY0P:", loc_read | loc_write},
    {slot::deepest_formation, "WW3RX:", loc_read | loc_write},
    {slot::operator_name, "7LBRU:", loc_read | loc_write},
    {slot::text4, "H0DYO:", loc_read | loc_write},
    {slot::uwi_api, "V7JSF:", loc_read | loc_write},
    {slot::comments_first, "TRMEY:", loc_read | loc_write},
    {slot::comments_second, "WVMK1:", loc_write},
};

// System 13: text1 is always written empty.
constexpr loc_header_code usa_wtx_header[] = {
    {slot::ident, "5XMVE:", loc_write_empty},
    {slot::td_logged, "MD7SN:", loc_read | loc_write},
    {slot::text1, "GVK78:", loc_read | loc_write_empty},
    {slot::deepest_formation, "SMSMI:", loc_read | loc_write},
    {slot::operator_name, "N4602:", loc_read | loc_write},
    {slot::text4, "7XBDP:", loc_read | loc_write},
    {slot::uwi_api, "ACXL5:", loc_read | loc_write},
    {slot::comments_first, "OWLEE:", loc_read | loc_write},
    {slot::comments_second, "KYOM4:", loc_write},
};

// System 14: its own order; text4 is written but never read.
constexpr loc_header_code wellname_header[] = {
    {slot::ident, "NJGUU:", loc_write_empty},
    {slot::td_logged, "8FMX6:", loc_read | loc_write},
    {slot::deepest_formation, "3UNEN:", loc_read | loc_write},
    {slot::operator_name, "FPO0X:", loc_read | loc_write},
    {slot::text4, "O8JLF:", loc_write},
    {slot::text1, "D0LRD:", loc_read | loc_write},
    {slot::comments_first, "IGR6V:", loc_read | loc_write},
    {slot::comments_second, "R40G5:", loc_write},
    {slot::uwi_api, "FT1WE:", loc_read | loc_write},
};

// ---------------------------------------------------------------- location codes

// system 1
constexpr loc_code sys1_codes[] = {
    {"T2LYY:", 1035, "Quarter", 1, 1},
    {"KFDOP:", 1036, "Unit", 1, 2},
    {"1D38N:", 1037, "Block", 1, 3},
    {"59LKM:", 1038, "Pri. Quad.", 2, 1},
    {"QX3TF:", 1042, "Let. Quad.", 2, 2},
    {"RGDFN:", 1043, "Sixteenths", 2, 3},
    {"X76MR:", 1044, "Location Exception", 3, 1},
    {"5YIJ3:", 1045, "Event Sequence", 3, 2},
    {nullptr, 1046, "Location Description", 4, 1},
};
// system 2
constexpr loc_code sys2_codes[] = {
    {"SMPL2:", 1047, "Unit", 1, 1},
    {"KFDOP:", 1048, "Section", 1, 2},
    {"RGDFN:", 1049, "LAT Deg", 2, 1},
    {"QX3TF:", 1050, "LAT min", 2, 2},
    {"59LKM:", 1051, "LONG Deg", 2, 3},
    {"1D38N:", 1052, "LONG min", 2, 4},
    {"X76MR:", 1053, "Location Exception", 3, 1},
    {"5YIJ3:", 1054, "Event Sequence", 3, 2},
    {nullptr, 1055, "Location Description", 4, 1},
};
// system 3
constexpr loc_code sys3_codes[] = {
    {"RGDFN:", 1064, "Province", 1, 1},
    {"QX3TF:", 1065, "Area", 1, 2},
    {"59LKM:", 1066, "Prospect", 1, 3},
    {nullptr, 1069, "Location Description", 2, 1},
    {nullptr, 1067, "Location Exception", 2, 2},
    {nullptr, 1068, "Event Sequence", 2, 3},
};
// system 4
constexpr loc_code sys4_codes[] = {
    {"RGDFN:", 1056, "LSD", 1, 1},
    {"QX3TF:", 1057, "Section", 1, 2},
    {"59LKM:", 1058, "Township", 1, 3},
    {"1D38N:", 1059, "Range", 1, 4},
    {"KFDOP:", 1060, "Meridian", 1, 5},
    {"X76MR:", 1061, "Location Exception", 2, 1},
    {"5YIJ3:", 1070, "Event Sequence", 2, 2},
    {nullptr, 1063, "Location Description", 3, 1},
};
// system 6
constexpr loc_code sys6_codes[] = {
    {"XNV7V:", 1090, "Country", 1, 1},
    {"GDKW8:", 1091, "Basin", 1, 2},
    {"DIOKB:", 1092, "Block", 1, 3},
    {"9KSR0:", 1093, "Well No", 2, 1},
    {nullptr, 1094, "Location Description", 3, 1},
};
// system 7
constexpr loc_code sys7_codes[] = {
    {"RGDFN:", 1016, "Quadrant", 1, 1},
    {"QX3TF:", 1017, "/Block", 1, 2},
    {"55L46:", 1018, "Block Sub", 1, 3},
    {"59LKM:", 1019, "Well No", 2, 1},
    {"6X3OX:", 1020, "Well Type", 2, 2},
    {nullptr, 1021, "Location Description", 3, 1},
};
// system 8
constexpr loc_code sys8_codes[] = {
    {"OQWRI:", 1031, "Project", 1, 1},
    {"WOLBX:", 1032, "Field Name", 2, 1},
    {"AHTGW:", 1033, "Well No", 2, 2},
    {"ROS3T:", 1034, "Well Type", 2, 3},
    {"L56QO:", 1026, "UTM X", 3, 1},
    {"VIC7D:", 1028, "UTM Y", 3, 2},
    {"9BLDC:", 1030, "UTM Zone", 3, 3},
    {"J7XGO:", 1027, "VSP Date", 4, 1},
    {nullptr, 1029, "Total Depth", 4, 2},
};
// system 9
constexpr loc_code sys9_codes[] = {
    {"RGDFN:", 1095, "Area", 1, 1},
    {"QX3TF:", 1096, "Block", 1, 2},
    {"55L46:", 1097, "Company", 2, 1},
    {"59LKM:", 1098, "Well No", 2, 2},
    {nullptr, 1177, "Location Description", 3, 1},
};
// system 10
constexpr loc_code sys10_codes[] = {
    {"LTWTJ:", 1099, "State", 1, 1},
    {"S4YVB:", 1100, "Area", 1, 2},
    {"808GM:", 1101, "Prospect", 1, 3},
    {nullptr, 1112, "Location Description", 2, 1},
};
// system 11
constexpr loc_code sys11_codes[] = {
    {"LTWTJ:", 1113, "State", 1, 1},
    {"S4YVB:", 1114, "County", 1, 2},
    {"808GM:", 1115, "Prospect", 1, 3},
    {nullptr, 1116, "Location Description", 2, 1},
};
// system 12
constexpr loc_code sys12_codes[] = {
    {"RGDFN:", 1108, "State", 1, 1},
    {"KFDOP:", 1109, "County", 1, 2},
    {"59LKM:", 1105, "Township", 2, 1},
    {"1D38N:", 1106, "Range", 2, 2},
    {"QX3TF:", 1107, "Section", 2, 3},
    {"X76MR:", 1110, "Location Description", 3, 1},
};
// system 13
constexpr loc_code sys13_codes[] = {
    {"15EG8:", 1118, "County", 1, 1},
    {"T4H8K:", 1119, "Block", 1, 2},
    {"8YQ38:", 1120, "Survey", 1, 3},
    {"2XTUK:", 1117, "Section", 1, 4},
    {"3MWUU:", 1121, "Location Description 1", 2, 1},
    {"QL447:", 1122, "Location Description 2", 3, 1},
};

// System 5's reader: the codes of system 6 under ids of their own.
constexpr loc_code sys5_read_codes[] = {
    {"XNV7V:", 1085, "", 0, 0},
    {"GDKW8:", 1086, "", 0, 0},
    {"DIOKB:", 1087, "", 0, 0},
    {"9KSR0:", 1089, "", 0, 0},
};

// loc_field_map_of finds a row by number - 1 and does not look at the system member, so the rows
// must stay in number order. Systems 5 and 14 have no location codes here: 5 is read through
// sys5_read_codes, and 14 has header fields only.
constexpr loc_field_map maps[loc_system_count] = {
    {LOC_CDN_NTS, cdn_header, sys1_codes},
    {LOC_CDN_FPS, cdn_header, sys2_codes},
    {LOC_CDN_PAP, cdn_header, sys3_codes},
    {LOC_CDN_TWP, cdn_header, sys4_codes},
    {LOC_SYSTEM_5, int_header, {}},
    {LOC_INT_INT, int_header, sys6_codes},
    {LOC_INT_ANS, offshore_header, sys7_codes},
    {LOC_SMERVOK, smervok_header, sys8_codes},
    {LOC_USA_GCO, offshore_header, sys9_codes},
    {LOC_USA_SAP, usa_state_header, sys10_codes},
    {LOC_USA_SCP, usa_state_header, sys11_codes},
    {LOC_USA_TWP, usa_twp_header, sys12_codes},
    {LOC_USA_WTX, usa_wtx_header, sys13_codes},
    {LOC_WELLNAME, wellname_header, {}},
};

// clang-format on

// ---------------------------------------------------------------- texts

// A fixed-width text field, which need not end with a NUL.
template <size_t N> std::string_view text_of(const char (&field)[N]) {
    // A field filled to its last byte gives all N characters. The view points into the field
    // itself, so it must not be used after the field is changed or released.
    return {field, strnlen(field, N)};
}

// Copies at most `max_chars` characters (and never more than the
// destination holds) and ends them with a NUL.
template <size_t N>
void put_text(char (&dest)[N], std::string_view text, size_t max_chars = N - 1) {
    // The smallest of the three lengths wins, which keeps one byte for the NUL. With N = 64, a
    // limit of 63 and a text of 70 characters, 63 are copied and the NUL goes to index 63. The
    // text must not lie inside dest, since memcpy allows no overlap.
    size_t n = std::min({text.size(), max_chars, N - 1});
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

std::string_view trim(std::string_view s) {
    // The cast is needed where char is signed: a negative value other than EOF passed to isspace
    // is undefined.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // Emptiness is tested before front() and back() are touched, so a text of blanks alone ends as
    // an empty view.
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The leading number of a text, 0 when there is none.
float to_float(std::string_view text) {
    // strtod needs a closing NUL, which a view does not promise, hence the copy. "1234.5 ft" gives
    // 1234.5. A blank value gives 0, so a code that is present but empty sets its field to 0 and
    // does not leave it as it was.
    std::string s(trim(text));
    return static_cast<float>(std::strtod(s.c_str(), nullptr));
}

std::string format_float(float v) {
    // The longest finite float takes a sign, 39 digits, a point, two decimals and the NUL, 44
    // bytes in all, so 64 are enough. 1234.567 is written as "1234.57", and only that rounded
    // number can be read back.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

// Looks at the slot and ignores the use flags, so it also finds codes that the header map skips;
// set_comments relies on this. Null means that the system has no such slot, as with
// comments_second in system 8.
const char* code_of(const loc_field_map& map, slot s) {
    for (const auto& h : map.header_codes)
        if (h.slot == s) return h.code;
    return nullptr;
}

// The two lines of the comments: before the first CR, and after that CR and
// the one character that follows it.
std::pair<std::string_view, std::string_view> comment_lines(const well_header& header) {
    std::string_view all = text_of(header.comments);
    size_t cr = all.find('\r');
    if (cr == std::string_view::npos) return {all, {}};
    // When the CR is the last character, cr + 2 lies beyond the end and substr would throw, so the
    // second line is empty instead. For "AB", CR, LF, "CD" the CR is at 2, and the second line
    // starts at index 4 with "CD".
    std::string_view second = cr + 2 <= all.size() ? all.substr(cr + 2) : std::string_view{};
    return {all.substr(0, cr), second};
}

// Builds the comments from two list entries when the first line's code is met. The second code is
// marked for writing only, so the header map never applies it by itself; it is searched for here
// in the whole list and may stand before or after the first.
void set_comments(well_header& header, int count, const ddinfo_entry* list,
                  const loc_field_map& map, std::string_view first) {
    std::string comments(first);
    // The two lines are joined by a comma and a blank, not by a CR: "Cored" and "Logged" become
    // "Cored, Logged". comment_lines finds no CR in that and returns it whole as the first line.
    if (!comments.empty()) comments += ", ";
    if (const char* second = code_of(map, slot::comments_second)) {
        for (int i = 0; i < count; ++i) {
            if (text_of(list[i].code) == second) {
                comments += text_of(list[i].value);
                // The first entry with the code wins; later ones are ignored.
                break;
            }
        }
    }
    put_text(header.comments, comments);
}

// Stores one value in the field of its slot, cutting texts to the limit given or to the size of
// the field, whichever is smaller. The list, its count and the map are passed along only for
// comments_first, which has to look up a second entry.
void apply_code(well_header& header, slot s, std::string_view value, int count,
                const ddinfo_entry* list, const loc_field_map& map) {
    well_loc_block* block = header.loc_blocks;
    switch (s) {
    case slot::td_logged:
        header.td_logged = to_float(value);
        break;
    case slot::value_c:
        header.value_c = to_float(value);
        break;
    case slot::text1:
        // Without a location block the text is dropped silently. ddinfo_to_header therefore sees
        // to a block before it runs the map, so that text1 and text4 have a place to go.
        if (block) put_text(block->text1, value, 31);
        break;
    case slot::text4:
        if (block) put_text(block->text4, value);
        break;
    case slot::deepest_formation:
        put_text(header.deepest_formation, value, 63);
        break;
    case slot::uwi_api:
        put_text(header.uwi_api, value, 63);
        break;
    case slot::operator_name:
        put_text(header.operator_name, value);
        break;
    case slot::comments_first:
        set_comments(header, count, list, map, value);
        break;
    case slot::comments_whole:
        put_text(header.comments, value);
        break;
    // ident, comments_second and loc_description end here. No table marks them loc_read, so a
    // table that did would also need a case above.
    default:
        break;
    }
}

// The reverse of apply_code. A missing location block gives an empty value and not a missing
// entry, so the number of header entries depends on the system alone and not on the well.
std::string value_of(const well_header& header, slot s) {
    const well_loc_block* block = header.loc_blocks;
    switch (s) {
    case slot::td_logged:
        return format_float(header.td_logged);
    case slot::value_c:
        return format_float(header.value_c);
    case slot::text1:
        return block ? std::string(text_of(block->text1)) : std::string();
    case slot::text4:
        return block ? std::string(text_of(block->text4)) : std::string();
    case slot::deepest_formation:
        return std::string(text_of(header.deepest_formation));
    case slot::uwi_api:
        return std::string(text_of(header.uwi_api));
    case slot::operator_name:
        return std::string(text_of(header.operator_name));
    case slot::comments_first:
        return std::string(comment_lines(header).first);
    case slot::comments_second:
        return std::string(comment_lines(header).second);
    case slot::comments_whole:
        return std::string(text_of(header.comments));
    case slot::loc_description:
        return std::string(text_of(header.loc_description));
    // Only ident has no case of its own, and the writer does not ask for its value because it is
    // marked loc_write_empty.
    default:
        return {};
    }
}

void put_entry(ddinfo_entry& entry, std::string_view code, std::string_view value) {
    // The whole entry is cleared first, so nothing old remains behind the new texts or in members
    // that are not set here. Values are cut at 79 characters, however long the header field is.
    std::memset(&entry, 0, sizeof entry);
    put_text(entry.code, code);
    put_text(entry.value, value, 79);
}

// Location fields from the codes of `codes`, at most 16.
int read_locations(std::span<const loc_code> codes, int count, const ddinfo_entry* list,
                   loc_list* locations) {
    if (!locations) return 0;
    // The array is made at full capacity on first use and kept in the loc_list for later reads, so
    // the loop never has to grow it. If it cannot be made, the count becomes 0 but the return
    // value is still 0, so only the count tells the caller that no field was read.
    if (!locations->fields) {
        locations->fields =
            static_cast<loc_field*>(std::calloc(loc_list_capacity, sizeof(loc_field)));
        if (!locations->fields) {
            locations->count = 0;
            return 0;
        }
    }
    int made = 0;
    // Fields come out in the order of the list, not of the table, and a code that occurs twice
    // makes two fields. Once the array is full the remaining entries are not looked at.
    for (int i = 0; i < count && made < loc_list_capacity; ++i) {
        std::string_view code = text_of(list[i].code);
        for (const loc_code& c : codes) {
            // The null test must come first: some table rows have a place on the form but no code,
            // and comparing a view with a null pointer is undefined.
            if (c.code && code == c.code) {
                loc_field& f = locations->fields[made++];
                f.id = c.id;
                put_text(f.code, code);
                put_text(f.value, text_of(list[i].value));
                break;
            }
        }
    }
    // Set even when nothing matched, so fields left from an earlier read no longer count.
    locations->count = made;
    return 0;
}

} // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const loc_field_map* loc_field_map_of(int32_t system) {
    return system >= 1 && system <= loc_system_count ? &maps[system - 1] : nullptr;
}

void loc_apply_header_map(int32_t system, well_header* header, int count,
                          const ddinfo_entry* list) {
    const loc_field_map* map = loc_field_map_of(system);
    if (!map || !header || !list) return;
    // Entries are applied in list order, so when a code for a single field occurs twice the later
    // value stands. Codes the map does not know are passed over, and header fields without an
    // entry keep what they had.
    for (int i = 0; i < count; ++i) {
        std::string_view code = text_of(list[i].code);
        for (const loc_header_code& h : map->header_codes) {
            // The flag keeps codes that are only written from reaching the header, such as text4
            // of system 14.
            if ((h.use & loc_read) && code == h.code) {
                apply_code(*header, h.slot, text_of(list[i].value), count, list, *map);
                break;
            }
        }
    }
}

int loc_write_attributes(int32_t system, const loc_list* locations, ddinfo_entry* list,
                         const well_header* header) {
    const loc_field_map* map = loc_field_map_of(system);
    // The result is 5 even when nothing can be written, because it counts the general entries in
    // front, which the caller fills itself.
    if (!map || !list || !header) return 5;
    int index = 5;
    if (locations && locations->fields) {
        // The clamp bounds the writes whatever the count says: 5 general entries, at most 16
        // location fields and at most 10 header codes make 31 of the 100 places.
        int used = std::clamp(locations->count, 0, loc_list_capacity);
        // The stored codes are written as they stand, without a check against the map, so the
        // fields must belong to the same system as the number passed in.
        for (int i = 0; i < used; ++i)
            put_entry(list[index++], text_of(locations->fields[i].code),
                      text_of(locations->fields[i].value));
    }
    for (const loc_header_code& h : map->header_codes) {
        if (index >= ddinfo_list_capacity) break;
        // The empty flag is tested first, so text1 of system 13 gets an entry without a value
        // although the header map reads it. A code with neither write flag, such as text1 of
        // system 8, makes no entry. System 4 with three location fields returns 5 + 3 + 9 = 17.
        if (h.use & loc_write_empty)
            put_entry(list[index++], h.code, "");
        else if (h.use & loc_write)
            put_entry(list[index++], h.code, value_of(*header, h.slot));
    }
    return index;
}

int loc_read_list(int32_t system, int count, const ddinfo_entry* list, loc_list* locations) {
    // Taken before the map lookup because the map of system 5 has no location codes. The ids
    // differ too: "XNV7V:" becomes 1085 here but 1090 under system 6.
    if (system == LOC_SYSTEM_5) return read_locations(sys5_read_codes, count, list, locations);
    const loc_field_map* map = loc_field_map_of(system);
    // An unknown system is read with an empty table, so the count is still reset to 0.
    return read_locations(map ? map->loc_codes : std::span<const loc_code>{}, count, list,
                          locations);
}

void loc_field_layout(int32_t system, int32_t id, char* label, int32_t* row, int32_t* column) {
    // The outputs are cleared before the lookup, so an early return leaves defined values. Any of
    // the three pointers may be null.
    if (label) label[0] = '\0';
    if (row) *row = 0;
    if (column) *column = 0;
    const loc_field_map* map = loc_field_map_of(system);
    if (!map) return;
    for (const loc_code& c : map->loc_codes) {
        // Ids are looked up only in the given system: 1063 gives "Location Description" at row 3,
        // column 1 for system 4, and nothing for system 1.
        if (c.id != id) continue;
        // The label buffer must hold loc_label_size bytes. "Location Description 1" has 22
        // characters and just fits with its NUL; a longer label would be cut.
        if (label) std::snprintf(label, loc_label_size, "%s", c.label);
        if (row) *row = c.row;
        if (column) *column = c.column;
        return;
    }
}

// Makes the three named functions of one system with its number built in. They have the plain
// signatures that the function tables indexed by system number need. The header's macro of the
// same name takes only the name and is undefined there, so it can be defined anew here.
#define FW_LOC_SYSTEM(name, number)                                                                \
    void ddinfo_to_header_##name(well_header* header, int count, const ddinfo_entry* list) {       \
        loc_apply_header_map(number, header, count, list);                                         \
    }                                                                                              \
    int header_to_ddinfo_##name(const loc_list* locations, ddinfo_entry* list,                     \
                                const well_header* header) {                                       \
        return loc_write_attributes(number, locations, list, header);                              \
    }                                                                                              \
    int ddinfo_to_loclist_##name(int count, const ddinfo_entry* list, loc_list* locations) {       \
        return loc_read_list(number, count, list, locations);                                      \
    }

// Each name must stand with its own number: a wrong pair would still compile and quietly use
// another system's codes. wellname is left out because its list reader differs.
FW_LOC_SYSTEM(wcdn_nts, LOC_CDN_NTS)
FW_LOC_SYSTEM(wcdn_fps, LOC_CDN_FPS)
FW_LOC_SYSTEM(wcdn_pap, LOC_CDN_PAP)
FW_LOC_SYSTEM(wcdn_twp, LOC_CDN_TWP)
FW_LOC_SYSTEM(wint_int, LOC_INT_INT)
FW_LOC_SYSTEM(wint_ans, LOC_INT_ANS)
FW_LOC_SYSTEM(wsmervok, LOC_SMERVOK)
FW_LOC_SYSTEM(wusa_gco, LOC_USA_GCO)
FW_LOC_SYSTEM(wusa_sap, LOC_USA_SAP)
FW_LOC_SYSTEM(wusa_scp, LOC_USA_SCP)
FW_LOC_SYSTEM(wusa_twp, LOC_USA_TWP)
FW_LOC_SYSTEM(wusa_wtx, LOC_USA_WTX)
#undef FW_LOC_SYSTEM

void ddinfo_to_header_wellname(well_header* header, int count, const ddinfo_entry* list) {
    loc_apply_header_map(LOC_WELLNAME, header, count, list);
}

int header_to_ddinfo_wellname(const loc_list* locations, ddinfo_entry* list,
                              const well_header* header) {
    // The map adds no location codes, but fields still held in the caller's list are written from
    // index 5 all the same.
    return loc_write_attributes(LOC_WELLNAME, locations, list, header);
}

// The wellname system has no location fields: the list is left empty.
int ddinfo_to_loclist_wellname(int, const ddinfo_entry*, loc_list* locations) {
    // Only the count is reset. Unlike read_locations this makes no field array, and an array
    // already there is kept.
    if (locations) locations->count = 0;
    return 0;
}

int ddinfo_to_loclist_sys5(int count, const ddinfo_entry* list, loc_list* locations) {
    return read_locations(sys5_read_codes, count, list, locations);
}
