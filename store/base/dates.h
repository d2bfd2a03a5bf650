// Time stamps (32-bit counts of seconds since 1970-01-01 00:00 UTC) and
// their three text forms, made from the local time with English month
// names whatever the user's locale.
#pragma once

constexpr int date_text_size = 60; // text buffers: at most 59 characters

// A new int holding the current time; the caller frees it (free()).
int* time_new();
void time_now(int* t);

// "%b-%d-%Y" (Oct-07-2010), "%b-%d-%Y %H:%M:%S" (Oct-07-2010 01:35:23) and
// "%b%d/%y %H:%M" (Oct07/10 01:35); a single blank when the time cannot be
// converted. The buffer holds at least 60 bytes.
void date_text(const int* t, char* buffer);
void datetime_text(const int* t, char* buffer);
void short_datetime_text(const int* t, char* buffer);

// Kind 0 the date, 1 date and time, any other the short form.
void time_text(const int* t, char* buffer, int kind);
