// Number parsing and field checks.
#include "store/dialogs/number_fields.h"

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/base/strings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The C library's reading of an integer, held to the range of an int.
int to_int(const char* text) {
    // strtoll stops at its own limits on overflow, and the clamp then holds the result to an int:
    // "3000000000" gives 2147483647 instead of a wrapped negative number.
    long long v = std::strtoll(text, nullptr, 10);
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::string range_text(const char* format, double low, double high) {
    char text[128];
    std::snprintf(text, sizeof text, format, low, high);
    return text;
}

std::string int_range_text(const char* format, int low, int high) {
    char text[64];
    std::snprintf(text, sizeof text, format, low, high);
    return text;
}

// A refused field: the beep, the warning, and the caret back in the field.
int refuse(plat::hwnd dialog, int id, int code, const char* message, const std::string& range) {
    plat::message_beep(plat::mb_iconwarning);
    err_warn_clear("chkfield_float", code, message, range.c_str());
    // 0 to -1 selects the whole text, so the next key typed replaces the refused entry.
    plat::send_dlg_item_message(dialog, id, plat::em_setsel, 0, -1);
    plat::set_focus(plat::get_dlg_item(dialog, id));
    return 0;
}

// The first format rewrites an accepted number in the field; the second prints the two limits in a
// warning.
struct float_format {
    std::string value, range;
};

// Builds the pair from the digit count: 2 gives "%.2f" and "  %.2f to %.2f". A count such as -1 or
// 12 falls through to one decimal.
float_format format_for(int decimals) {
    if (decimals >= 0 && decimals <= 9) {
        std::string d = std::to_string(decimals);
        return {"%." + d + "f", "  %." + d + "f to %." + d + "f"};
    }
    if (decimals == 99) return {"%g", "  %g to %g"};
    return {"%.1f", "  %.1f to %.1f"};
}

// Shared by both real-number checks. The field's text and *result change only once the syntax and
// range tests have passed.
int check_float(plat::hwnd dialog, int id, float low, float high, const float_format& f,
                const char* message, float* result) {
    char text[field_text_size] = "";
    plat::get_dlg_item_text(dialog, id, text, sizeof text);
    if (!chkstr_real(text)) return refuse(dialog, id, ERR_FIELD_NOT_NUMBER, message, "");
    // Narrowed before the range test so that value and limits have the same precision: the double
    // 0.1 is less than 0.1f and would be refused at a lower limit of 0.1f.
    float value = float(std::strtod(text, nullptr));
    if (value < low || value > high)
        return refuse(dialog, id, ERR_FIELD_OUT_OF_RANGE, message,
                      range_text(f.range.c_str(), low, high));
    char shown[64];
    std::snprintf(shown, sizeof shown, f.value.c_str(), double(value));
    plat::set_dlg_item_text(dialog, id, shown);
    // The stored value is not the rounded one shown: with "%.1f", 2.37 appears as 2.4 while
    // *result gets 2.37.
    if (result) *result = value;
    return 1;
}

} // namespace

// One pass over the text with flags for what has been seen. The converters rely on it, since
// strtod alone would read "12abc" as 12 without complaint.
int chkstr_real(char* text) {
    if (!text) return 0;
    str_trim_blanks(text);
    if (!*text) return 0;
    bool sign = false, point = false, digit = false, exponent = false, trailing = false;
    int exponent_digits = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '+' || *c == '-') {
            if (sign || digit || point) return 0;
            sign = true;
        } else if (*c == ' ') {
            // A blank after a digit is accepted for now, but a later digit then refuses the text,
            // as in "1 2". A blank between a sign and its digits is refused at once.
            if (digit)
                trailing = true;
            else if (sign || point)
                return 0;
        } else if (*c == '.') {
            if (point || exponent) return 0;
            point = true;
        } else if (is_digit(*c)) {
            if (trailing) return 0;
            digit = true;
            // Two exponent digits at most: "1e10" passes, "1e100" does not.
            if (exponent && ++exponent_digits > 2) return 0;
        } else if (*c == 'e' || *c == 'E') {
            if (!digit) return 0;
            // The exponent gets a sign and digits of its own, so "1.5e-3" passes; exponent stays
            // set, which refuses the point in "1e2.5".
            sign = point = digit = false;
            exponent = true;
        } else {
            return 0;
        }
    }
    return 1;
}

int chkstr_int(char* text) {
    if (!text) return 0;
    str_trim_blanks(text);
    if (!*text) return 0;
    bool sign = false, digit = false, trailing = false;
    for (char* c = text; *c; ++c) {
        if (*c == '+' || *c == '-') {
            if (sign || digit) return 0;
            // The text is changed in place; strtoll skips the blank that replaces the plus.
            if (*c == '+') *c = ' ';
            sign = true;
        } else if (*c == ' ') {
            if (digit)
                trailing = true;
            else if (sign)
                return 0;
        } else if (is_digit(*c)) {
            if (trailing) return 0;
            digit = true;
        } else {
            return 0;
        }
    }
    return 1;
}

double str_to_double(char* text, double min, double max) {
    if (!chkstr_real(text)) {
        err_set("str_to_double", ERR_NOT_NUMBER, text, nullptr);
        // 0 can also be a valid value, so a caller tells the two apart by the error stack.
        return 0;
    }
    double value = std::strtod(text, nullptr);
    if (value < min || value > max)
        err_set("str_to_double", ERR_OUT_OF_RANGE, range_text("%.2f to %.2f", min, max).c_str(),
                nullptr);
    return value;
}

float str_to_float(char* text, float min, float max) {
    return float(str_to_double(text, min, max));
}

int str_to_int(char* text, int min, int max) {
    if (!chkstr_int(text)) {
        err_set("str_to_int", ERR_NOT_INTEGER, text, nullptr);
        return 0;
    }
    int value = to_int(text);
    if (value < min || value > max)
        err_set("str_to_int", ERR_OUT_OF_RANGE, int_range_text("%d to %d", min, max).c_str(),
                nullptr);
    return value;
}

namespace {
std::string window_text_bounded(plat::hwnd window, int max_chars) {
    char text[window_text_size] = "";
    // The size counts the ending NUL, so a max_chars of 1 or less reads an empty text, which the
    // converters refuse.
    plat::get_window_text(window, text, std::clamp(max_chars, 1, window_text_size));
    return text;
}
} // namespace

double wnd_get_double(plat::hwnd window, int max_chars, double min, double max) {
    // A modifiable copy is needed because the syntax check trims it in place; the window keeps its
    // own text.
    std::string text = window_text_bounded(window, max_chars);
    return str_to_double(text.data(), min, max);
}

float wnd_get_float(plat::hwnd window, int max_chars, float min, float max) {
    std::string text = window_text_bounded(window, max_chars);
    return str_to_float(text.data(), min, max);
}

int wnd_get_int(plat::hwnd window, int max_chars, int min, int max) {
    std::string text = window_text_bounded(window, max_chars);
    return str_to_int(text.data(), min, max);
}

int chkfield_float(plat::hwnd dialog, int id, float min, float max, const char* message,
                   float* result) {
    return check_float(dialog, id, min, max, format_for(1), message, result);
}

int chkfield_float_prec(plat::hwnd dialog, int id, float min, float max, int decimals,
                        const char* message, float* result) {
    // With limits 0.5 and 2 the test runs from 0.499 to 2.001, and a warning prints these widened
    // limits: two decimals show 0.50 to 2.00, three show 0.499 to 2.001.
    float low = float(min - 0.001), high = float(max + 0.001);
    return check_float(dialog, id, low, high, format_for(decimals), message, result);
}

int chkfield_int(plat::hwnd dialog, int id, int min, int max, const char* message, int* result) {
    char text[field_text_size] = "";
    plat::get_dlg_item_text(dialog, id, text, sizeof text);
    if (!chkstr_int(text)) return refuse(dialog, id, ERR_FIELD_NOT_INTEGER, message, "");
    int value = to_int(text);
    if (value < min || value > max)
        return refuse(dialog, id, ERR_FIELD_OUT_OF_RANGE, message,
                      int_range_text("  %d to %d", min, max));
    // Room for "-2147483648", 11 characters and the NUL. Writing the number back also tidies the
    // entry: "+007" becomes "7".
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d", value);
    plat::set_dlg_item_text(dialog, id, shown);
    if (result) *result = value;
    return 1;
}

// Works in place: 2 becomes 100. -9999.25 is exact in a float, so the equality test finds the
// marker; without the test it would turn into 0.
void antilog_values(int flag, int count, float* values) {
    if (flag != 0 || !values) return;
    for (int i = 0; i < count; ++i)
        if (values[i] != null_sample) values[i] = float(std::pow(10.0, double(values[i])));
}
