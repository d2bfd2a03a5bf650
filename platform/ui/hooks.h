// Message-filter hooks of the current thread: the dialog loops hand each
// message of a dialog (code msgf_dialogbox) to the newest hook first; a hook
// passes it on with call_next_hook, and a nonzero result keeps the message
// from the dialog.
#pragma once
#include "platform/ui/messages.h"

namespace plat {

struct hook_record;
using hhook = hook_record*;
// lparam is a pointer to the plat::msg.
using hook_proc = intptr_t (*)(int code, uintptr_t wparam, intptr_t lparam);

hhook set_msgfilter_hook(hook_proc proc, hinstance instance);
intptr_t call_next_hook(hhook hook, int code, uintptr_t wparam, intptr_t lparam);
bool unhook(hhook hook);

} // namespace plat
