// fenwold-seed: makes sure this user has a settings root with its default
// dictionaries and curve type list. Run by ./setup; safe to run again.
#include "host/seeding.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "";
    std::string root, problem;
    if (!seed_user_settings(folder, &root, &problem)) {
        std::fprintf(stderr, "fenwold-seed: %s\n", problem.c_str());
        return 1;
    }
    std::printf("Settings root: %s\n", root.c_str());
    return 0;
}
