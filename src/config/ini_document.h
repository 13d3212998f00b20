#pragma once
// An INI file held line by line, so that a change touches only the lines it must.
//
// The document works on the file's bytes as they are (no code-page conversion). A line
// "[name]" opens a section; a line "key=value" is a key of the section above it; every
// other line (blank, a comment starting with ';' or '#', anything else) is kept as it is.
// Section and key names are matched with ASCII letters folded to one case, and the first
// section and the first key of a name are the ones used. Each line keeps its own line end
// (CRLF, LF, or none on a last line without one); lines the document adds end with CRLF.
// Serialising an unchanged document gives back exactly the bytes it was parsed from. A
// UTF-8 byte-order mark that a text editor put before the first line is kept apart from
// that line, so the first section is found behind it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace station {

class IniDocument {
public:
    static constexpr std::string_view kNewLine = "\r\n";

    static IniDocument parse(std::string_view bytes);
    std::string serialise() const;

    // The value of a key with the blanks around it removed; nothing when the section or
    // the key is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Sets a key's value. An existing key is changed on its own line (the text up to and
    // including the '=' and the blanks after it, and the line end, stay); its line is left
    // untouched when it already holds that value. An absent key is added after the last
    // key of its section (after its header when it has none), so comments and blank lines
    // before the next section stay with that section; an absent section is added at the end
    // of the file, after a blank line. Line breaks inside the value become spaces, so a
    // value can never add lines of its own; blanks around the value are dropped, as
    // reading drops them.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    std::size_t lineCount() const { return lines_.size(); }

    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Whether the bytes began with a UTF-8 byte-order mark; dropping it leaves it out of the
    // serialised bytes.
    bool hasByteOrderMark() const { return byteOrderMark_; }
    void dropByteOrderMark() { byteOrderMark_ = false; }

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;    // without its line end
        std::string ending;  // "\r\n", "\n" or "" (a last line without a line end)
        Kind kind = Kind::Other;
        std::string name;            // folded section or key name
        std::size_t valueStart = 0;  // for a key: where its value begins in text
    };

    static Line makeLine(std::string text, std::string ending);
    static std::string lineValue(const Line& line);
    std::optional<std::size_t> findSection(std::string_view section) const;
    std::size_t sectionEnd(std::size_t header) const;
    void appendLine(std::string text);

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
};

}  // namespace station
