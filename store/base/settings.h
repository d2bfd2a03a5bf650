// The per-user settings file mdl_sys.ini and INI access. The settings file
// is found on every access through the registry: the string value
// HVXModelingRoot of HKEY_LOCAL_MACHINE\SOFTWARE\Holmvetric\Installation Info
// names the settings root, and the file is that root + "User/mdl_sys.ini".
// Without the value there is no settings file: readers find nothing and
// writers write nothing, without a report. Section and key names are
// matched without regard to case. Strings handed out are the caller's to
// free (free()). Every routine may be called from any thread.
#pragma once

constexpr const char* settings_root_key = "SOFTWARE\\Holmvetric\\Installation Info";
constexpr const char* settings_root_value = "HVXModelingRoot";

// New text: root + "User/mdl_sys.ini", or none without a registered root.
char* mdl_sys_ini_path();
// New text: root + "User", or none.
char* mdl_user_folder();

// Reads one key of the settings file into the buffer (with key none: the
// section's key names, each ending in a NUL, the list ending in a second
// NUL). Returns the characters read; 0 without a settings file (buffer
// untouched). A value "FAIL" marks a damaged file: the damaged-file box is
// shown, the buffer emptied and 0 returned.
int read_sys_ini_key(const char* section, const char* key, const char* def, char* buffer,
                     int size);

// Writes one key of the settings file: 1, or 0 on failure or without a
// settings file. The fourth argument is not used.
int write_sys_ini_key(const char* section, const char* key, const char* value, const char* unused);

// Reads each of `count` keys of a settings section into new strings (none
// for a missing or empty key); returns how many were found. With keys[0]
// none, stores the section's key names instead (at most count).
int read_sys_ini_section(const char* section, const char* const* keys, char** values, int count);

// The same for any INI file; an empty or missing path reports 1000509 under
// "READ_INI" and returns 0 with every slot none.
int READ_INI(const char* section, const char* const* keys, char** values, int count,
             const char* path);
// As READ_INI, but every read goes to the settings file; the path is only
// tested for being present (reports carry the name "READ_INI").
int READ_INI_SYS(const char* section, const char* const* keys, char** values, int count,
                 const char* path);

// Writes key/value pairs (both present) into an INI file: count, 0 (missing
// arrays, or a failed write: 1000502 with the path) or, with the check flag
// set and no such file, 1000509.
int WRITE_INI(const char* section, const char* const* keys, const char* const* values, int count,
              const char* path, int check);
// As WRITE_INI into the settings file; the path serves the existence check
// and the reports only (which carry the name "WRITE_INI").
int WRITE_INI_SYS(const char* section, const char* const* keys, const char* const* values,
                  int count, const char* path, int check);

// Writes key/value pairs into the settings file: count, or 0 (no settings
// file; 1000006 missing; 1000506 unreadable; 1000502 "mdl_sys.ini" when a
// write fails), under "READ_CFG".
int READ_CFG(const char* section, const char* const* keys, const char* const* values, int count);

// Reads one value of an INI file by scanning its text: 1 and the value
// (at most 1023 characters) in the buffer, which holds 1024 bytes, or 0.
int ini_scan_value(const char* section, const char* key, char* buffer, const char* path);

// The suite's version description from mdl_ver.ini.
struct version_info {
    char name[80];     // the caller's name
    char version[80];  // " 5000.0.1.1 Version <VERSION>  Build <BUILD>"
    char date[80];     // the DATE value
    int reserved[3];   // 0
};

// Fills `info` from mdl_ver.ini in `folder`, or, with folder none, in the
// folder named by PROGRAM_PATH of `section` of the settings file. Missing
// keys read as "NA".
void read_version_info(const char* section, const char* name, const char* folder,
                       version_info* info);

// The text of the damaged-settings box and its caption.
extern const char* const settings_damaged_text;
extern const char* const settings_damaged_caption;
