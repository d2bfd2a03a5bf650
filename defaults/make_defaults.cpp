// Writes the data a new settings root starts with: the default data
// dictionaries into one folder, the default curve type list and the default
// fill patterns (pattern.fll, pattern.dat) into another.
//
//   fenwold-make-defaults <dictionary folder> <user folder>
#include "display/fills/default_patterns.h"
#include "store/base/errors.h"
#include "workarea/dictionary/default_data.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <dictionary folder> <user folder>\n", argv[0]);
        return 2;
    }
    if (write_default_data(argv[1], argv[2]) != 0 || write_default_patterns(argv[2]) != 0) {
        char* message = nullptr;
        err_get(&message);
        std::fprintf(stderr, "%s: %s\n", argv[0], message ? message : "write failed");
        return 1;
    }
    return 0;
}
