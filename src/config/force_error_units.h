#pragma once
// The linearizer's units: the force corrections are kept in force codes (26214 codes are
// the zone's full scale) and shown to the operator as errors in newtons.
#include <cstdint>
#include <optional>
#include <string>

namespace station {

class ForceErrorUnits {
public:
    // For a zone whose force full scale is `fullScaleKn` kN.
    explicit ForceErrorUnits(std::int16_t fullScaleKn);

    // The full scale in newtons.
    std::int32_t fullNewtons() const { return full_; }
    // Newtons per force code, in single precision.
    float newtonsPerCode() const { return perCode_; }

    // The error shown for a stored correction: correction × newtons per code, to the
    // nearest newton.
    long shownError(std::int16_t correction) const;
    // The correction stored for an error typed in: error / newtons per code, to the nearest
    // code, held in 16 bits. Both ways to the nearest, a shown error stores as the code it
    // was shown for whenever a code is at least a newton, and a typed error comes back as
    // near as the channel's step allows.
    std::int16_t storedCorrection(long errorNewtons) const;

    // The largest error allowed at the 10 %, 50 % and 100 % points: 0.5 %, 1 % and 2 % of
    // the full scale (integer division).
    long limit10() const { return full_ / 200; }
    long limit50() const { return full_ / 100; }
    long limit100() const { return full_ / 50; }

    // How many digits an error field takes: 5 above 500 kN, 4 otherwise (a minus sign comes
    // on top).
    int digitLimit() const { return digits_; }

private:
    std::int32_t full_;
    float perCode_;
    int digits_;
};

// The keystroke filter of an error field holding `text`, with the zone's digit limit: the
// character the field inserts, or nothing when it is dropped. Backspace, digits and a
// leading '-' only, no leading zero; a text that starts with "0" or holds "-0" (pasted in)
// is emptied at the next typed character.
std::optional<char32_t> filterErrorKeystroke(std::string& text, char32_t typed, int digitLimit);

}  // namespace station
