// "mdl_sys.ini" named bare: the copy in the Windows folder
// (plat::windows_folder()), which older code reads in place of the per-user
// settings file. No registered root is needed and no damaged-file check is
// made; otherwise the answers are those of read_sys_ini_key and
// write_sys_ini_key.
#pragma once

int read_windows_ini_key(const char* section, const char* key, const char* def, char* buffer,
                         int size);
int write_windows_ini_key(const char* section, const char* key, const char* value);
