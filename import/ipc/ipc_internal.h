// What the link's files share among themselves.
#pragma once
#include "platform/sys/named_mutex.h"
#include "platform/sys/shared_memory.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <string>

// This process's handles of one slot. The own slot's record holds the own
// area while attached; its window is the attached state.
struct ipc_slot {
    plat::shm_handle mapping = nullptr;
    uint8_t* view = nullptr;
    size_t view_size = 0;
    plat::mutex_handle mutex = nullptr;
    plat::hwnd window = 0;
    int open = 0;
};

// The name of a slot's mutex: the area name followed by "Mutex".
std::string ipc_mutex_name(int slot);

// Starts the hub application when it is not running: 1, or -4 when no hub
// program is configured or it does not start.
int ipc_start_hub();

// The link's settings: the per-user settings file, or in the earlier build
// the bare "mdl_sys.ini" of the Windows folder.
int ipc_read_setting(const char* section, const char* key, const char* def, char* buffer, int size);
int ipc_write_setting(const char* section, const char* key, const char* value);

// The data-management link's close call, when bound.
void ipc_link_close();
