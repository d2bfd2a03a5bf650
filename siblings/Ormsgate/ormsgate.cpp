// Ormsgate stand-in: the DOS-file importer program. It records that it ran
// and the arguments it was given, and, when told to, the entry it "added".
#include "siblings/common/sibling_calls.h"

int main(int argc, char** argv) {
    std::string line = "Ormsgate " + std::to_string(argc - 1);
    for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
    sibling::note(line);
    sibling::add_entry();
    return 0;
}
