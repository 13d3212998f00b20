#pragma once
// Results files of free loading ("*.kvd"): a 120-byte header followed by one 12-byte
// record per recorded point (deformation µm, force N, time ms; signed 32-bit,
// little-endian). Texts in the header are Windows-1251 on disk.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "measure/sample_buffer.h"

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

struct ResultsPoint {
    std::int32_t deformationUm = 0;
    std::int32_t forceN = 0;
    std::int32_t timeMs = 0;
};

// The bytes of a results file: the header, then the first `count` points of the buffer.
std::vector<std::uint8_t> encodeResultsFile(const ResultsHeader& header, const SampleBuffer& samples, int count);

enum class ResultsFileProblem {
    None,
    TooShortForHeader,  // fewer than 120 bytes
    WrongFormat,        // byte 14 of the header is not "2"
    TooManyPoints,      // N beyond what the SampleBuffer can hold
    Truncated,          // fewer bytes than 120 + 12 × N
};

struct ParsedResultsFile {
    ResultsFileProblem problem = ResultsFileProblem::None;
    ResultsHeader header;  // valid unless the file is shorter than a header
    std::vector<ResultsPoint> points;
};

// Reads a results file's bytes without ever reading past their end.
ParsedResultsFile parseResultsFile(std::span<const std::uint8_t> bytes);

}  // namespace station
