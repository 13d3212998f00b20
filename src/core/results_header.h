#pragma once
// The 120-byte header of a results file ("*.kvd"): the format marker, the date, the scales,
// the specimen's area, the number of points and the marking. Texts are Windows-1251 on
// disk. The station keeps the header of the file last saved or opened; the file's points
// and the whole format are in records/results_file.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace station {

struct ResultsHeader {
    static constexpr std::size_t kSize = 120;
    static constexpr std::size_t kMarkerSize = 16;
    static constexpr std::size_t kDateOffset = 16;
    static constexpr std::size_t kDateSize = 16;
    static constexpr std::size_t kDateMaxChars = 15;
    static constexpr std::size_t kLenScaleOffset = 32;
    static constexpr std::size_t kForceScaleOffset = 34;
    static constexpr std::size_t kAreaOffset = 36;
    static constexpr std::size_t kCountOffset = 44;
    static constexpr std::size_t kMarkingOffset = 98;
    static constexpr std::size_t kMarkingSize = 22;
    static constexpr std::size_t kMarkingMaxChars = 20;
    static constexpr std::size_t kRecordSize = 12;
    static constexpr char kMarker[] = "Korvo. file v.2";

    std::array<std::uint8_t, kSize> bytes{};

    // Builds the header of a save. Texts are given in UTF-8 and stored in Windows-1251,
    // cut to their field (date 15 bytes, marking 20 bytes) with the terminating zero.
    static ResultsHeader make(const std::string& dateText, std::int16_t displacementFullScale,
                              std::int16_t forceFullScale, std::uint16_t area, const std::string& marking,
                              std::uint32_t pointCount);

    bool formatMarkerOk() const { return bytes[14] == '2'; }
    std::string dateText() const;  // UTF-8
    std::string marking() const;   // UTF-8
    std::uint16_t area() const;
    std::uint32_t pointCount() const;
};

}  // namespace station
