// Named shared memory between the processes of one user, with the lifetime
// the suite's applications expect of a named mapping: the name exists while
// at least one process holds a handle of it, and goes when the last handle
// is closed or its holder ends, however it ends. A new object is zero-filled.
//
// Names are private to the user and to the Fenwold home ($FENWOLD_HOME), so
// two installations (or two test runs) never see each other's objects.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

struct shared_object;
using shm_handle = shared_object*;

// Creates the object, or opens it when a handle of it is held somewhere;
// *existed tells which. An existing object keeps its size. None on failure.
shm_handle shm_create(std::string_view name, size_t size, bool* existed);
// Opens an object that some process holds; none when there is no such object.
shm_handle shm_open_existing(std::string_view name);
// The object's size in bytes as it stands (another process made it).
size_t shm_size(shm_handle h);
// Maps the whole object for reading and writing; none on failure. The view
// stays valid until unmapped, also after the handle is closed.
void* shm_map(shm_handle h);
bool shm_unmap(void* view, size_t size);
// Closes the handle; the name goes when no other handle is held.
bool shm_close(shm_handle h);

// The host's name of a named object of a kind ("m" memory, "x" mutex):
// private to the user and the Fenwold home. Exposed for tests.
std::string shm_host_name(char kind, std::string_view name);

namespace detail {
// The handle's object with a kind of its own (named mutexes use "x").
shm_handle shm_create_kind(char kind, std::string_view name, size_t size, bool* existed,
                           void (*init)(void* view, size_t size));
shm_handle shm_open_kind(char kind, std::string_view name);
} // namespace detail

} // namespace plat
