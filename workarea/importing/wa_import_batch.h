// Several wells or cross sections registered in one rewrite of a work
// area's list. The entries are made as their files are handled and written
// back together: an entry for a file the list already names replaces the
// old one, every other entry is appended; all other entries keep their
// order. The rewrite is the list writers' own (a new list written beside
// the old one and renamed over it), so the list on disk is always the old
// list or the new one, whole.
#pragma once
#include "store/well/dd_codec.h"
#include "store/well/well_header.h"
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

class wa_import_batch {
  public:
    // Starts a batch for entries of the kind (1 wells, 0 cross sections) in
    // a folder whose list can be read; false when it cannot.
    bool load(const std::string& folder, int kind);
    bool loaded() const { return loaded_; }

    // Adds the entry of a file: the kind's label with the entry name, the
    // dictionary name as TYPE, the file name and the attributes the
    // dictionary's fields name (the data-dictionary folder's copy of the
    // dictionary when the one given has no fields); a well's entry ends
    // with its header's coordinates.
    void add(const std::string& name, const std::string& type, const std::string& file,
             const std::vector<ddinfo_entry>& list, const data_dict* dict,
             const well_header* header);
    // The files whose entries wait to be written.
    const std::vector<std::string>& files() const { return files_; }

    // Writes the entries into the list: true, or false with the fault on the
    // error stack and the list as it was. Replaced and appended counts of
    // the last write.
    bool write_back();
    int replaced() const { return replaced_; }
    int appended() const { return appended_; }

  private:
    std::string folder_;
    int kind_ = 1;
    bool loaded_ = false;
    std::vector<wa_entry> texts_;
    std::vector<std::string> files_;
    int replaced_ = 0, appended_ = 0;
};

// The text of a batch entry (see add).
wa_entry wa_batch_entry(int kind, const std::string& name, const std::string& type,
                        const std::string& file, const std::vector<ddinfo_entry>& list,
                        const data_dict* dict, const well_header* header);
