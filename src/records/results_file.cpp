/*
 * Turns a header and the first points of a SampleBuffer into the bytes of a results file and back,
 * with putU32 and getU32 writing and reading each 32-bit value low byte first. encodeResultsFile
 * lays down the header's bytes and then one record per point. parseResultsFile checks in turn the
 * length for a header, the format marker, the point count against the buffer's capacity and the
 * length for all records, and it stops at the first check that fails, before any record is read.
 */
#include "records/results_file.h"

#include <algorithm>
#include <cstring>

namespace station {

namespace {

// Writes v low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::vector<std::uint8_t> encodeResultsFile(const ResultsHeader& header, const SampleBuffer& samples, int count) {
    // A negative count writes no points, and a count above kMaxCount is cut to kMaxCount, so at
    // most kMaxCount points are written.
    const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, SampleBuffer::kMaxCount));
    std::vector<std::uint8_t> out(ResultsHeader::kSize + n * ResultsHeader::kRecordSize);
    std::memcpy(out.data(), header.bytes.data(), ResultsHeader::kSize);
    std::uint8_t* p = out.data() + ResultsHeader::kSize;
    for (std::size_t i = 0; i < n; ++i, p += ResultsHeader::kRecordSize) {
        // A signed value is stored as its 32-bit pattern: -5 is written as 0xFFFFFFFB, and
        // parseResultsFile casts it back to -5.
        putU32(p, static_cast<std::uint32_t>(samples.deformationUm[i]));
        putU32(p + 4, static_cast<std::uint32_t>(samples.forceN[i]));
        putU32(p + 8, static_cast<std::uint32_t>(samples.timeMs[i]));
    }
    return out;
}

ParsedResultsFile parseResultsFile(std::span<const std::uint8_t> bytes) {
    ParsedResultsFile parsed;
    if (bytes.size() < ResultsHeader::kSize) {
        parsed.problem = ResultsFileProblem::TooShortForHeader;
        return parsed;
    }
    std::copy_n(bytes.begin(), ResultsHeader::kSize, parsed.header.bytes.begin());
    if (!parsed.header.formatMarkerOk()) {
        parsed.problem = ResultsFileProblem::WrongFormat;
        return parsed;
    }
    // The count is checked against kMaxCount before it sizes anything, so a damaged count cannot
    // ask for a huge vector.
    const std::uint64_t n = parsed.header.pointCount();
    if (n > static_cast<std::uint64_t>(SampleBuffer::kMaxCount)) {
        parsed.problem = ResultsFileProblem::TooManyPoints;
        return parsed;
    }
    // Bytes after the last record are accepted and ignored. A file that names 3 points needs at
    // least kSize + 3 × kRecordSize bytes.
    if (bytes.size() < ResultsHeader::kSize + n * ResultsHeader::kRecordSize) {
        parsed.problem = ResultsFileProblem::Truncated;
        return parsed;
    }
    parsed.points.resize(static_cast<std::size_t>(n));
    const std::uint8_t* p = bytes.data() + ResultsHeader::kSize;
    for (auto& point : parsed.points) {
        point.deformationUm = static_cast<std::int32_t>(getU32(p));
        point.forceN = static_cast<std::int32_t>(getU32(p + 4));
        point.timeMs = static_cast<std::int32_t>(getU32(p + 8));
        p += ResultsHeader::kRecordSize;
    }
    return parsed;
}

}  // namespace station
