// The journal of the copies an import makes into a work area. Each copy is
// noted before it is made, in a journal file of the import's own beside the
// list ("waimport-<process>-<n>.jnl"), which the import holds locked while it
// runs and removes when it ends. An import killed half way leaves its
// journal behind, unlocked; the next import into the folder removes the
// copies such a journal names that no entry of the list holds (and their
// half-made ".cpy" twins and the work files of their conversions), then the
// journal. The originals that conversions of the copies keep are noted as
// copies of their own. Files the journal does not
// name, and files the list holds, are never touched.
#pragma once
#include <string>

class wa_import_journal {
public:
    wa_import_journal() = default;
    ~wa_import_journal();
    wa_import_journal(const wa_import_journal&) = delete;
    wa_import_journal& operator=(const wa_import_journal&) = delete;

    // Notes a file of the folder that is about to be made by a copy, with
    // the companion file that goes with it (none: empty), which stays or
    // goes with it. The journal is made at the first note; a journal that
    // cannot be written only means a killed import's copy would stay.
    void note(const std::string& folder, const std::string& file, const std::string& companion);

private:
    std::string path_;
    int fh_ = -1;
};

// Removes what imports killed in the folder left (see above).
void wa_clean_killed_imports(const std::string& folder);
