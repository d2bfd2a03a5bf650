// Whether a registry key exists, for callers that must tell a missing key
// from a key without the value they look for.
#pragma once
#include "platform/sys/registry.h"

#include <string_view>

namespace plat {

// True when the key is present in the hive (with or without values).
bool reg_key_exists(hive h, std::string_view key);

} // namespace plat
