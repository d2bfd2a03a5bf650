/*
 * Opens shared objects with dlopen, looks up their functions and closes them again. A bare name is
 * tried as the loaded plug-in, then beside the object that holds this code, then through the
 * loader's own search, while a name with a separator is opened as that one path. Failures are told
 * by a null result, and the error number is written only where the caller passed a pointer.
 */
#include "platform/sys/library.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

namespace plat {
namespace {

// The address of this function lies in the object it was linked into, so dladdr names the plug-in
// when loaded as one, not the program around it.
std::string own_object_path() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&own_object_path), &info) && info.dli_fname &&
        *info.dli_fname)
        return info.dli_fname;
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no end mark, so the length it returns bounds the text.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool ends_with_nocase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() &&
           ::strncasecmp(s.data() + s.size() - tail.size(), tail.data(), tail.size()) == 0;
}

module_handle open_object(const std::string& path) {
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// "fenwold" is the plug-in that holds this code, never a second copy of
// it: the plug-in itself, or a program built with the plug-in's code that
// exports its entry point.
module_handle loaded_plugin(const std::string& self, const std::string& self_name) {
    // RTLD_NOLOAD gives a handle only when the object is already loaded, and counts one more
    // reference, which free_module gives back.
    if (self_name.rfind("libfenwold", 0) == 0 && ends_with_nocase(self_name, ".so"))
        return ::dlopen(self.c_str(), RTLD_NOW | RTLD_NOLOAD);
    module_handle program = ::dlopen(nullptr, RTLD_NOW);
    if (program && ::dlsym(program, "import_fenwold")) return program;
    if (program) ::dlclose(program);
    return nullptr;
}

} // namespace

std::string own_folder() {
    std::string path = own_object_path();
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string("./") : path.substr(0, cut + 1);
}

module_handle load_module(std::string_view name, long* error) {
    module_handle m = nullptr;
    std::string base(name);
    if (base.find_first_of("/\\") != std::string::npos) {
        m = open_object(resolve_path(base));
    } else {
        // "wellheader.dll" loses its last four characters and becomes "libwellheader.so"; a name
        // already ending in ".so" is kept whole.
        if (ends_with_nocase(base, ".dll")) base.resize(base.size() - 4);
        std::string self = own_object_path();
        std::string self_name = self.substr(self.find_last_of('/') + 1);
        if (::strcasecmp(base.c_str(), "fenwold") == 0) m = loaded_plugin(self, self_name);
        std::string file = ends_with_nocase(base, ".so") ? base : "lib" + base + ".so";
        if (!m && path_exists(own_folder() + file)) m = open_object(resolve_path(own_folder() + file));
        if (!m) m = open_object(file);
    }
    if (!m && error) *error = error_module_not_found;
    return m;
}

void* module_function(module_handle module, const char* name, long* error) {
    void* f = module && name ? ::dlsym(module, name) : nullptr;
    if (!f && error) *error = error_function_not_found;
    return f;
}

void free_module(module_handle module) {
    if (module) ::dlclose(module);
}

} // namespace plat
