// fenwold-seed: makes sure this user has a settings root. When the registry
// names none, or one that is not there, a default root is made under the
// Fenwold home folder and registered. Run by ./setup; safe to run again.
#include "store/settings_root.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "";
    std::string root, problem;
    if (!seed_settings_root(folder, &root, &problem)) {
        std::fprintf(stderr, "fenwold-seed: %s\n", problem.c_str());
        return 1;
    }
    std::printf("Settings root: %s\n", root.c_str());
    return 0;
}
