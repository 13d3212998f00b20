/*
 * Parses an INI text into lines and edits values in it so that the rest of the text comes back
 * byte for byte. parse keeps each line's text apart from its own ending, classifies the line as a
 * section, a key or anything else, and stores the name in ASCII lower case; serialise joins the
 * lines again, with the byte order mark when one was read. value and setValue use the first
 * section whose name matches, which runs up to the next header, and the first matching key in it.
 */
#include "config/ini_document.h"

#include <algorithm>

namespace station {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters are lowered, so names match without regard to case in ASCII and byte for byte
// otherwise.
std::string fold(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

IniDocument::Line IniDocument::makeLine(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    const std::string_view body = trim(line.text);
    // Blank lines and lines starting with ';' or '#' keep the default kind and are never matched.
    if (body.empty() || body.front() == ';' || body.front() == '#') return line;
    if (body.front() == '[') {
        const auto close = body.find(']');
        // A '[' with no ']' makes no section, and '  [ Main ]' names the section 'main'.
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name = fold(trim(body.substr(1, close - 1)));
        }
        return line;
    }
    const auto equals = line.text.find('=');
    if (equals == std::string::npos) return line;
    const std::string_view key = trim(std::string_view(line.text).substr(0, equals));
    if (key.empty()) return line;
    line.kind = Kind::Key;
    line.name = fold(key);
    // For 'Port = COM1' the name is 'port' and valueStart points at 'C', so a rewrite keeps
    // everything before it.
    std::size_t start = equals + 1;
    while (start < line.text.size() && (line.text[start] == ' ' || line.text[start] == '\t')) ++start;
    line.valueStart = start;
    return line;
}

std::string IniDocument::lineValue(const Line& line) {
    return std::string(trim(std::string_view(line.text).substr(line.valueStart)));
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.starts_with(kByteOrderMark)) {
        doc.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        // A last line with no line end gets an empty ending, and serialise writes it back the same
        // way.
        if (lf == std::string_view::npos) {
            doc.lines_.push_back(makeLine(std::string(bytes), ""));
            break;
        }
        std::string_view text = bytes.substr(0, lf);
        // Each line keeps its own ending, so a file that mixes CRLF and LF lines serialises
        // unchanged.
        const bool crlf = !text.empty() && text.back() == '\r';
        if (crlf) {
            text.remove_suffix(1);
        }
        doc.lines_.push_back(makeLine(std::string(text), crlf ? "\r\n" : "\n"));
        bytes.remove_prefix(lf + 1);
    }
    return doc;
}

std::string IniDocument::serialise() const {
    std::string out(byteOrderMark_ ? kByteOrderMark : std::string_view{});
    for (const Line& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

std::optional<std::size_t> IniDocument::findSection(std::string_view section) const {
    const std::string wanted = fold(trim(section));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && lines_[i].name == wanted) return i;
    }
    return std::nullopt;
}

std::size_t IniDocument::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return i;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const auto header = findSection(section);
    if (!header) return std::nullopt;
    const std::string wanted = fold(trim(key));
    const std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && lines_[i].name == wanted) return lineValue(lines_[i]);
    }
    return std::nullopt;
}

void IniDocument::appendLine(std::string text) {
    // Without this the appended line would join the last one.
    if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = kNewLine;
    lines_.push_back(makeLine(std::move(text), std::string(kNewLine)));
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string clean(value);
    // Line breaks in the value would split it into further lines, so they become spaces.
    std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    clean = std::string(trim(clean));

    const auto header = findSection(section);
    if (!header) {
        // A new section is set off by a blank line unless the file is empty or already ends in
        // one.
        if (!lines_.empty() && !trim(lines_.back().text).empty()) appendLine("");
        std::string headerLine(1, '[');
        headerLine.append(section);
        headerLine.push_back(']');
        appendLine(std::move(headerLine));
        appendLine(std::string(key) + "=" + clean);
        return;
    }

    const std::string wanted = fold(trim(key));
    const std::size_t end = sectionEnd(*header);
    std::size_t lastKey = *header;
    for (std::size_t i = *header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Key && line.name == wanted) {
            // The line is rebuilt only when the value differs, and it keeps the key's spelling,
            // the spacing and its ending: 'Port = COM1' set to COM2 becomes 'Port = COM2'.
            if (lineValue(line) != clean) line = makeLine(line.text.substr(0, line.valueStart) + clean, line.ending);
            return;
        }
        // A new key goes right after the section's last key, or after the header when the section
        // has none, so comments and blank lines below it stay below.
        if (line.kind == Kind::Key) lastKey = i;
    }

    // Only the file's last line can lack a line end.
    if (lines_[lastKey].ending.empty()) lines_[lastKey].ending = kNewLine;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                  makeLine(std::string(key) + "=" + clean, std::string(kNewLine)));
}

}  // namespace station
