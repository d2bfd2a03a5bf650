// The file list of the parameter-file dialogs: the titles of a folder's
// files of the block's kinds, and the names behind them in growing slots.
#include "legacy/parmfile/parmfile_dlg.h"
#include "legacy/parmfile/parmfile_folders.h"

#include "platform/sys/paths.h"
#include "platform/sys/profile.h"
#include "platform/ui/dialog.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

using namespace plat;

namespace {

// The file's extension matches the wanted one in its first three letters,
// either case: a longer extension that starts alike is one of its kind.
bool extension_matches(const std::string& name, const char* wanted) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || !wanted) return false;
    if (*wanted == '.') ++wanted;
    size_t n = std::min<size_t>(3, std::strlen(wanted));
    std::string ext = name.substr(dot + 1);
    return n > 0 && ext.size() >= n && strncasecmp(ext.c_str(), wanted, n) == 0;
}

// Keeps at least the reserve of free slots past `used`.
bool make_room(int used, int* capacity, std::vector<std::string>* slots) {
    if (*capacity - used >= parmfile_slot_reserve) return true;
    try {
        slots->resize(size_t(*capacity + parmfile_slot_step));
    } catch (const std::bad_alloc&) {
        err_set("read_prmfile_desc", ERR_MEMORY, nullptr, nullptr);
        return false;
    }
    *capacity += parmfile_slot_step;
    return true;
}

} // namespace

std::string parmfile_title(const std::string& path) {
    std::string title = profile_value(path, "OWNER", "TITLE").value_or("");
    if (title.empty()) title = profile_value(path, "OWNER", "KVO_TITLE").value_or("");
    return title.substr(0, parmfile_desc_chars);
}

int read_prmfile_desc(hwnd dialog, int list_id, const char* folder,
                      const parmfile_dlg_params* block, int* capacity,
                      std::vector<std::string>* slots) {
    if (!folder || !block || !capacity || !slots || !block->extensions) return -1;
    const std::vector<std::string> files = parmfile_files(folder);
    int used = 0;
    for (int e = 0; e < block->count; ++e)
        for (const std::string& name : files) {
            if (!extension_matches(name, block->extensions[e])) continue;
            if (!make_room(used, capacity, slots)) return -1;
            std::string title = parmfile_title(parmfile_join(folder, name));
            send_dlg_item_message(dialog, list_id, lb_addstring, 0,
                                  reinterpret_cast<intptr_t>(title.c_str()));
            (*slots)[size_t(used++)] = name;
        }
    const std::string wanted = to_slashes(block->path);
    for (int i = 0; i < used; ++i) {
        if (strcasecmp(parmfile_join(folder, (*slots)[size_t(i)]).c_str(), wanted.c_str()) != 0)
            continue;
        send_dlg_item_message(dialog, list_id, lb_setcursel, uintptr_t(i), 0);
        set_dlg_item_text(dialog, 15540, parmfile_title(wanted).c_str());
        set_dlg_item_text(dialog, 15547, (*slots)[size_t(i)].c_str());
        return i;
    }
    return -1;
}
