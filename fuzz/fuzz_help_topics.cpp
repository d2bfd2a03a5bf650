// Arbitrary bytes as the topics.map of a help book: a topic id given with a
// viewer call leads to the page its line names, or to a problem in words.
// Asked: the ids at the start of the map's first lines, and a few fixed
// ones. Every call gets a page or a problem, never both, and a page found
// lies in the book.
#include "fuzz/fuzz_env.h"
#include "platform/ui/help.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

struct book {
    std::string chm, folder;
    book() {
        chm = fwfuzz::home().dir() + "/guide.chm";
        folder = fwfuzz::home().dir() + "/guide/";
        std::filesystem::create_directories(folder);
        const uint8_t page[] = "<html></html>";
        fwfuzz::put_file(folder + "index.htm", page, sizeof page - 1);
        fwfuzz::put_file(folder + "a.htm", page, sizeof page - 1);
    }
};

// The ids the first lines of the map start with.
std::set<uint32_t> ids_of(const std::string& map) {
    std::set<uint32_t> ids{0, 1, 42, 0xFFFFFFFFu};
    size_t at = 0;
    for (int line = 0; line < 8 && at < map.size(); ++line) {
        ids.insert(uint32_t(std::strtoul(map.c_str() + at, nullptr, 10)));
        const size_t end = map.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const book b;
    fwfuzz::put_file(b.folder + "topics.map", data, size);
    const std::string map(reinterpret_cast<const char*>(data), size);
    for (uint32_t id : ids_of(map.substr(0, map.find('\0')))) {
        const plat::help_target t = plat::resolve_help({0, b.chm, plat::hh_help_context, id, {}, 0});
        if (t.page.empty() == t.problem.empty()) std::abort();
        if (!t.page.empty() && t.page.compare(0, b.folder.size(), b.folder) != 0) std::abort();
    }
    return 0;
}
