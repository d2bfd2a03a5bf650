// Upgrades of work-area lists of older versions, run by the check that
// every opener makes (wa_open_checked) before the list is used.
//
// Versions: the oldest lists end every field with a comma and carry no tag;
// "A" lists carry DEL terminators and come with dictionaries and item files
// that may predate the current dictionary forms; "A1" lists hold well
// entries made before the well identifier templates. Each step rewrites the
// entries in memory (and the dictionaries and item files it must bring up
// to date); the caller publishes the new list in one step.
#pragma once
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

// Runs the steps until the image carries the current tag.
void wa_upgrade_image(wa_list_image& image, const char* folder);

// Oldest lists: turns the comma that ends each field into DEL, keeping
// commas inside values.
void wa_convert_commas(std::string& text);

// "A" lists: the dictionary file of a dictionary entry, brought to the
// current form when its numeric standard fields are old.
void wa_upgrade_dd_file(const wa_entry_head& head, const std::string& dd_folder);
// "A" lists: a well's or cross section's stored dictionary replaced by the
// listed one of the same title (its attributes moved to the new fields), or
// else brought up to date.
void wa_sync_well_dd(const char* folder, const wa_entry_head& head);
void wa_sync_xsec_dd(const char* folder, const wa_entry_head& head);

// One attribute per field of the new dictionary: the first five by
// position, the others by the label of the old field they belonged to.
std::vector<ddinfo_entry> dd_remap_entries(const data_dict& old_dict, const data_dict& new_dict,
                                           const std::vector<ddinfo_entry>& old_list);
