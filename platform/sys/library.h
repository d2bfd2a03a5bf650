// Libraries loaded by name. A name such as "wellheader" means the shared
// object libwellheader.so, looked for first in the folder of the object that
// holds this code (the plug-in, or a program built with the library) and
// then on the library path. "fenwold" names the loaded plug-in itself.
#pragma once
#include <string>
#include <string_view>

namespace plat {

using module_handle = void*;

// Error numbers of a failed load or lookup, as shown to users.
enum : long { error_module_not_found = 126, error_function_not_found = 127 };

// The module, or none with the error number in *error.
module_handle load_module(std::string_view name, long* error);

// A function of a loaded module, or none with the error number in *error.
void* module_function(module_handle module, const char* name, long* error);

void free_module(module_handle module);

// The folder (ending in '/') of the object that holds this code.
std::string own_folder();

} // namespace plat
