// The selector's Import button reaches the import utility through the
// selector's import runner and the launchers through its launcher hook.
#include "workarea/importing/wa_import.h"
#include "workarea/importing/wa_launchers.h"
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_workers.h"

#include <memory>

namespace {

std::unique_ptr<wa_import_result> run_import(plat::hwnd dialog, int kind, int* has_list,
                                             const std::string& folder, const std::string& type_filter) {
    wa_import_request* r = import_wa_files(dialog, kind, has_list, folder.c_str(), type_filter.c_str());
    if (!r) return nullptr;
    auto result = std::make_unique<wa_import_result>();
    result->count = r->count;
    result->names = r->names;
    result->select_name = r->entry_name;
    return result;
}

} // namespace

void wa_importing_install() {
    wasl_set_import_runner(run_import);
    wasl_set_import_launcher({proc_import, import_libs_free});
}
