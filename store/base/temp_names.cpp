/*
 * Finds names for new files by trying candidates until one is free both on disk and in a
 * process-wide record of names handed out. The three searching functions differ in how they vary a
 * candidate: a growing number, a counter with redrawn characters, or redrawn characters alone.
 * Each holds the record's lock from its first check until the name is recorded. The numbered names
 * need neither lock nor search, as process id and counter tell them apart.
 */
#include "store/base/temp_names.h"

#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/sys/random15.h"
#include "store/base/errors.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

constexpr size_t stem_size = 8;
constexpr int random_rounds = 64;    // fresh draws for make_temp_name
constexpr int extension_draws = 1000; // fresh draws for make_temp_name_ext
constexpr size_t remembered = 4096;  // names kept as handed out

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string skip_point(const char* extension) {
    std::string e = extension ? extension : "";
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    return e;
}

// The process-wide record of names handed out, with the generator that
// fills stems. One lock covers a whole search, so a name found free is
// marked before another caller can look.
class name_book {
public:
    std::mutex lock;

    bool taken(const std::string& path) {
        // The record covers names whose file has not been created yet, the disk those made by
        // others. Record entries are lower-cased, so names that differ only in case count as the
        // same.
        return names_.count(lower(path)) != 0 || plat::path_exists(path);
    }
    void hand_out(const std::string& path) {
        // Callers check taken() first under the same lock, so a name is not queued twice; a
        // duplicate would let the older entry's removal forget the newer one.
        order_.push_back(lower(path));
        names_.insert(order_.back());
        // Beyond 4096 names the oldest is forgotten, and from then on only its file on disk keeps
        // it taken.
        if (order_.size() > remembered) {
            names_.erase(order_.front());
            order_.pop_front();
        }
    }
    // A stem of 8 characters: the given text cut or filled with random
    // digits and letters, lower-cased.
    std::string stem(const std::string& given) {
        std::string s = given.substr(0, stem_size);
        while (s.size() < stem_size) {
            // Values 0 to 9 give digits and 10 to 35 letters: 10 is 'A', 35 is 'Z', lower-cased on
            // return.
            int x = static_cast<int>(random_.next() * 35.0 / plat::rand15::max);
            s += static_cast<char>(x < 10 ? '0' + x : 'A' + x - 10);
        }
        return lower(s);
    }

private:
    plat::rand15 random_{plat::random_seed()};
    std::deque<std::string> order_;
    std::unordered_set<std::string> names_;
};

name_book& book() {
    static name_book b;
    return b;
}

std::string folder_prefix(const char* folder) {
    std::string f = plat::to_slashes(folder ? folder : "");
    // An empty folder stays empty, since a lone '/' would turn the name into one at the root.
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

void store_name(char* result, const std::string& name) {
    std::memcpy(result, name.c_str(), name.size() + 1);
}

} // namespace

int gettempfile(const char* folder, const char* extension, char** result) {
    if (!result) return 0;
    *result = nullptr;
    std::string dir = plat::to_slashes(folder ? folder : "");
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    const std::string ext = skip_point(extension).substr(0, 19);

    name_book& b = book();
    std::lock_guard guard(b.lock);
    uint32_t number = static_cast<uint32_t>(plat::clock_seconds());
    std::string path;
    char hex[16];
    for (;; ++number) {
        std::snprintf(hex, sizeof hex, "%x", number);
        path = dir + "/" + hex + "." + ext;
        if (!b.taken(path)) break;
    }
    *result = strdup(path.c_str());
    if (!*result) {
        err_set("gettempfile", ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    // Recorded only once the copy exists, so a call that runs out of memory does not use up the
    // name.
    b.hand_out(path);
    return 1;
}

int make_temp_name(const char* stem, char* result, const char* folder) {
    if (!result) return 0;
    result[0] = '\0';
    const std::string given = stem ? stem : "";
    const std::string prefix = folder_prefix(folder);
    // A stem of 8 or more characters leaves nothing to draw, so a second round would only repeat
    // the same 1000 names.
    const int rounds = given.size() >= stem_size ? 1 : random_rounds;

    name_book& b = book();
    std::lock_guard guard(b.lock);
    for (int round = 0; round < rounds; ++round) {
        const std::string base = b.stem(given);
        for (int counter = 0; counter < 1000; ++counter) {
            char name[16];
            // Eight characters, the point, three digits and the NUL take 13 of the 16 bytes.
            std::snprintf(name, sizeof name, "%s.%03d", base.c_str(), counter);
            if (b.taken(prefix + name)) continue;
            b.hand_out(prefix + name);
            // The caller gets the bare name; the folder served only for the check and the record.
            store_name(result, name);
            return 1;
        }
    }
    err_set("make_temp_name", ERR_CREATE, prefix.c_str(), nullptr);
    return 0;
}

int make_temp_name_ext(const char* stem, char* result, const char* folder, const char* extension) {
    const std::string ext = lower(skip_point(extension));
    // Handed over before the lock is taken, because make_temp_name takes the same mutex and a
    // std::mutex must not be locked twice by one thread.
    if (ext.empty()) return make_temp_name(stem, result, folder);
    if (!result) return 0;
    result[0] = '\0';
    const std::string given = stem ? stem : "";
    const std::string prefix = folder_prefix(folder);
    // There is no counter here, so a full stem allows just one candidate.
    const int draws = given.size() >= stem_size ? 1 : extension_draws;

    name_book& b = book();
    std::lock_guard guard(b.lock);
    for (int draw = 0; draw < draws; ++draw) {
        const std::string name = b.stem(given) + "." + ext;
        if (b.taken(prefix + name)) continue;
        b.hand_out(prefix + name);
        store_name(result, name);
        return 1;
    }
    err_set("make_temp_name_ext", ERR_CREATE, prefix.c_str(), nullptr);
    return 0;
}

std::string numbered_name(std::string_view prefix) {
    // The atomic step gives each thread its own number: with prefix "x." in process 412 the first
    // names are "x.412-0" and "x.412-1".
    static std::atomic<unsigned> counter{0};
    return std::string(prefix) + std::to_string(plat::current_process_id()) + "-" +
           std::to_string(counter.fetch_add(1));
}

bool is_numbered_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    auto number = [&name] {
        // When nothing but digits is left the search returns npos, which min turns into the
        // remaining length.
        const size_t digits = std::min(name.find_first_not_of("0123456789"), name.size());
        name.remove_prefix(digits);
        // Ten digits hold any 32-bit number, the largest being 4294967295.
        return digits > 0 && digits <= 10;
    };
    if (!number() || !name.starts_with('-')) return false;
    name.remove_prefix(1);
    // Requiring an empty rest turns away names such as "x.412-0.bak".
    return number() && name.empty();
}
