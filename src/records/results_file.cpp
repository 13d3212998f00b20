#include "records/results_file.h"

#include <algorithm>
#include <cstring>

#include "config/cp1251.h"

namespace station {

namespace {

void putU16(std::array<std::uint8_t, ResultsHeader::kSize>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores a text of at most maxChars characters into a zero-terminated field.
void putText(std::array<std::uint8_t, ResultsHeader::kSize>& b, std::size_t at, std::size_t maxChars,
             const std::string& utf8) {
    const std::string encoded = utf8ToCp1251(utf8);
    const std::size_t n = std::min(encoded.size(), maxChars);
    std::memcpy(b.data() + at, encoded.data(), n);
    b[at + n] = 0;
}

std::string getText(const std::array<std::uint8_t, ResultsHeader::kSize>& b, std::size_t at, std::size_t size) {
    const auto* begin = b.data() + at;
    const auto* end = std::find(begin, begin + size, std::uint8_t{0});
    return cp1251ToUtf8(std::string(begin, end));
}

}  // namespace

ResultsHeader ResultsHeader::make(const std::string& dateText, std::int16_t displacementFullScale,
                                  std::int16_t forceFullScale, std::uint16_t area, const std::string& marking,
                                  std::uint32_t pointCount) {
    ResultsHeader h;
    std::memcpy(h.bytes.data(), kMarker, sizeof kMarker);  // 15 characters and their zero
    putText(h.bytes, kDateOffset, kDateMaxChars, dateText);
    putU16(h.bytes, kLenScaleOffset, static_cast<std::uint16_t>(displacementFullScale));
    putU16(h.bytes, kForceScaleOffset, static_cast<std::uint16_t>(forceFullScale));
    putU16(h.bytes, kAreaOffset, area);
    putU32(h.bytes.data() + kCountOffset, pointCount);
    putText(h.bytes, kMarkingOffset, kMarkingMaxChars, marking);
    return h;
}

std::string ResultsHeader::dateText() const { return getText(bytes, kDateOffset, kDateSize); }
std::string ResultsHeader::marking() const { return getText(bytes, kMarkingOffset, kMarkingSize); }
std::uint16_t ResultsHeader::area() const {
    return static_cast<std::uint16_t>(bytes[kAreaOffset] | (bytes[kAreaOffset + 1] << 8));
}
std::uint32_t ResultsHeader::pointCount() const { return getU32(bytes.data() + kCountOffset); }

std::vector<std::uint8_t> encodeResultsFile(const ResultsHeader& header, const SampleBuffer& samples, int count) {
    const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, SampleBuffer::kMaxCount));
    std::vector<std::uint8_t> out(ResultsHeader::kSize + n * ResultsHeader::kRecordSize);
    std::memcpy(out.data(), header.bytes.data(), ResultsHeader::kSize);
    std::uint8_t* p = out.data() + ResultsHeader::kSize;
    for (std::size_t i = 0; i < n; ++i, p += ResultsHeader::kRecordSize) {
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
    const std::uint64_t n = parsed.header.pointCount();
    if (n > static_cast<std::uint64_t>(SampleBuffer::kMaxCount)) {
        parsed.problem = ResultsFileProblem::TooManyPoints;
        return parsed;
    }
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
