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

#include "core/results_header.h"
#include "core/sample_buffer.h"

namespace station {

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
