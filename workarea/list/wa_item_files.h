// Well and cross-section files as the work-area list reads and writes them:
// the info record, the attribute list, the stored data dictionary and the
// well header. The list code reaches them only through this table, so that
// tests can stand in for the files and the record layers behind each call
// can be replaced without touching the list code.
//
// The built-in table opens well and cross-section files and reads and
// writes their info record (wells), attribute list, stored dictionary and
// header (wells). The well identifier
// generator (the dictionary's template) is reached the same way, so tests
// can give identifiers of their own.
#pragma once
#include "store/well/dd_codec.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"

#include <string>
#include <vector>

class wa_item_files {
  public:
    virtual ~wa_item_files() = default;
    // Opens a well (kind 1) or cross-section (kind 0) file for reading or for
    // reading and writing: a handle, or -1 with the fault on the error stack.
    virtual int open(const char* path, int kind, bool write);
    virtual void close(int handle, int kind);
    // Wells: the info record; false with the fault on the error stack.
    virtual bool get_info(int handle, well_info* info);
    virtual bool put_info(int handle, well_info* info);
    // The attribute list (well record 73, cross-section record 103): false
    // when there is none (a fault on the stack, or an empty stack when the
    // record is missing).
    virtual bool get_db(int handle, int kind, std::vector<ddinfo_entry>* list);
    virtual bool put_db(int handle, int kind, const std::vector<ddinfo_entry>& list);
    // The dictionary stored in the file (records 74 and 105); the caller owns
    // what is read (dd_free).
    virtual bool get_dd(int handle, int kind, data_dict* dict);
    virtual bool put_dd(int handle, int kind, const data_dict& dict);
    // Wells: the header, or none; released with well_freeheader.
    virtual well_header* get_header(int handle);
    // A new well identifier from the dictionary's template and the attributes.
    virtual bool gen_wellid(const data_dict& dict, const std::vector<ddinfo_entry>& list,
                            std::string* identifier);
};

// The table in use; set none to restore the built-in one.
wa_item_files& wa_items();
void wa_set_items(wa_item_files* items);
