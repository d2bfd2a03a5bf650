// The data a new settings root starts with: a data dictionary for every
// location system, laid out from the system's field map, and a curve type
// list with the built-in kinds and the common log kinds.
#pragma once
#include "store/well/curve_types.h"
#include "store/well/dd_codec.h"

#include <string>
#include <vector>

// Builds the default dictionary named `dict_name` ("wcdn_twp", ...) into
// `dict` (whose old arrays are released). Returns 0, or -1 for a name that
// is no location system's.
int make_default_dictionary(const char* dict_name, data_dict* dict);

// The kinds of the default curve type list, in file order.
std::vector<crvtype_entry> default_curve_types();

// The file version the default list is written in.
constexpr int default_curve_types_version = 5;

// Writes every default dictionary as "<name>.ddx" into `dict_folder` and the
// curve type list as "crvtype.prm" into `user_folder` (either may be empty
// to skip it). Returns 0, or the error code left on the stack.
int write_default_data(const std::string& dict_folder, const std::string& user_folder);
