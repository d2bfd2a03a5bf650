// The text of parameter-record values as the keys of `.prm` files hold
// them: numbers each followed by a comma, a font's face name last. Parsers
// cut the text at commas; the first missing field stops them with
// "parse_token" 1000011 on the error stack, the fields read before it kept.
// An empty text leaves the values as they were (a colour becomes 0).
// Writers append to the caller's text.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <string>

// Four floats whose text holds f0, f2, f1, f3 in that order.
struct prm_floats4 {
    float f0 = 0, f1 = 0, f2 = 0, f3 = 0;
};

constexpr int prm_parse_error = 1000011;
constexpr int prm_face_chars = 31;

// 0 when every field was read, -1 when the text stopped short.
int prm_parse_floats4(const char* text, prm_floats4* record);
int prm_parse_color(const char* text, uint32_t* colour);
int prm_parse_font(const char* text, plat::logfont* font);
int prm_parse_flag_color(const char* text, int* flag, uint32_t* colour, int* value, float* number);
int prm_parse_font_int(const char* text, plat::logfont* font, int* value);

void prm_write_floats4(std::string& out, const prm_floats4& record);
void prm_write_color(std::string& out, uint32_t colour);
void prm_write_font(std::string& out, const plat::logfont& font);
void prm_write_flag_color(std::string& out, int flag, uint32_t colour, int value, float number);
void prm_write_font_int(std::string& out, const plat::logfont& font, int value);

void prm_default_flag_color(int* flag, uint32_t* colour, int* value, float* number);
void prm_default_font(plat::logfont* font);

// The open and save dialogs of `.prm` files, starting in the folder: 0 with
// the chosen path (a buffer of 1024 bytes), or 1 with it empty.
int prm_open_dialog(plat::hwnd owner, const char* folder, char* path);
int prm_save_dialog(plat::hwnd owner, const char* folder, char* path);
