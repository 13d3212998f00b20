// Helper of the laboratory client tests: a station's delivery as a program of its own.
//   laboratory-delivery <connection string> <station name> <GOST 12801 journal file>
// delivers the journal's outbox to the server until it is killed.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "laboratory_delivery_worker.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: laboratory-delivery <connection string> <station name> <journal file>\n");
        return 2;
    }
    app::LaboratoryDelivery delivery({argv[1], argv[2], std::chrono::milliseconds(2000)},
                                     {{station::Journal::Gost12801, argv[3]}});
    for (;;) ::pause();
}
