// Build step: makes an empty journal from the schema file where none exists.
//   make-journal <schema.sql> <table> <journal file>
// An existing journal is left exactly as it is.
#include <cstdio>

#include "journal_schema.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make-journal <schema.sql> <table> <journal file>\n");
        return 2;
    }
    if (const auto failure = app::createEmptyJournal(argv[1], argv[2], argv[3])) {
        std::fprintf(stderr, "make-journal: %s\n", failure->c_str());
        return 1;
    }
    return 0;
}
