#pragma once
// Making an empty journal from the schema file (schema/journals.sql): the build does it
// for the program folder, the tests for folders of their own. A journal that exists, in
// whatever state, is never touched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The statements of one journal in the schema text: the lines after "-- journal <table>"
// up to the next such line. Empty when the text has no such journal.
std::string journalStatements(std::string_view schemaText, std::string_view table);

// Creates `target` as an empty journal with the given table, unless something already
// exists at that path. The database is built beside it and put in place in one step, so a
// half-made journal never stands at `target`. Refused while a write-ahead log or rollback
// journal of a removed journal stands beside `target`. Gives the reason on failure.
std::optional<std::string> createEmptyJournal(const std::filesystem::path& schemaFile, std::string_view table,
                                              const std::filesystem::path& target);

}  // namespace app
