#pragma once
// The process-wide values of the settings file "TarvikVerez.ini". Texts are UTF-8 in
// memory; integers are held as signed 16-bit values, each within its key's range (a value
// outside it is replaced by the default, see ReplacedValue); flags as booleans. The member
// initialisers are the defaults.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace station {

struct Settings {
    // [USER]
    std::string name = "-неизвестный пользователь-";
    std::string machine = "-пресс-";
    std::string serNum = "1";
    std::int16_t forceScale = 250;     // FORCE_SCALE, kN at force code 26214, Zone 1
    std::int16_t lenScale = 100;       // LEN_SCALE, mm over 65535 displacement codes, Zone 1
    bool lenEnable = false;            // LEN_ENABLE, carried
    std::int16_t z2ForceScale = 250;   // Z2_FORCE_SCALE
    std::int16_t z2LenScale = 100;     // Z2_LEN_SCALE
    bool z2LenEnable = false;          // Z2_LEN_ENABLE, carried

    // [CONFIG]
    std::string linkPort = "COM1";     // LINK_PORT
    std::int16_t regTime = 1;          // REG_TIME, carried
    // COM1_DEVICE … COM3_DEVICE: the device behind each port name where it is not the
    // platform's usual one (for example /dev/ttyUSB0). Read only: the keys are set by hand
    // and every save keeps them as they are.
    std::array<std::string, 3> comDevices;

    // [LABORATORY] the laboratory journal on a database server, set by hand like the
    // devices above and kept as written by every save. CONNECTION is a PostgreSQL connection
    // string (host, port, dbname, user, sslmode ...; never a password: the client library's
    // password file gives it); STATION is the name this station's records carry there. No
    // CONNECTION: the station keeps its journals to itself.
    std::string laboratoryConnection;
    std::string laboratoryStation;

    // [LINEAR] force corrections in force codes at 10 %, 50 %, 100 % of full scale
    std::int16_t flin10 = 0;
    std::int16_t flin50 = 0;
    std::int16_t flin100 = 0;
    bool forceLinEnable = false;
    std::int16_t z2Flin10 = 0;
    std::int16_t z2Flin50 = 0;
    std::int16_t z2Flin100 = 0;
    bool z2ForceLinEnable = false;
    // Displacement-channel points: carried, not applied.
    std::int16_t llin10 = 0;
    std::int16_t llin50 = 0;
    std::int16_t llin70 = 0;
    std::int16_t llin100 = 0;
    bool lenLinEnable = false;
    std::int16_t z2Llin10 = 0;
    std::int16_t z2Llin50 = 0;
    std::int16_t z2Llin70 = 0;
    std::int16_t z2Llin100 = 0;
    bool z2LenLinEnable = false;

    // [SYSTEM]
    std::int16_t verIniFile = 3;       // VER_INI_FILE: read, never written

    static constexpr std::int16_t kCurrentVersion = 3;

    bool operator==(const Settings&) const = default;
};

// An integer key whose text in the file the program cannot take: not an integer at all, or
// outside the key's range (the scales' 10…5000 of the configuration dialog, the force
// corrections' limits of the linearizer, 16 bits for the others). The program runs with
// `used`, the key's default, and tells the operator at start-up.
struct ReplacedValue {
    std::string key;    // as the file names it, e.g. FORCE_SCALE
    std::string found;  // the file's text as shown to the operator: UTF-8, shortened when long
    bool isInteger = false;  // found is an integer, only outside the range
    std::int16_t min = 0;
    std::int16_t max = 0;
    std::int16_t used = 0;

    bool operator==(const ReplacedValue&) const = default;
};

// A key whose line a save leaves exactly as the file has it, as long as the value in memory
// still writes as `text` (the value the program put in place of the operator's). A value
// changed on purpose since then (by a dialog) is written as usual.
struct HeldLine {
    std::string key;   // as the file names it
    std::string text;  // the in-memory value as a save would write it

    bool operator==(const HeldLine&) const = default;
};

}  // namespace station
