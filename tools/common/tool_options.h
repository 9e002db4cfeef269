// The command-line tools' options, read with CLI11. A tool declares its
// options on a CLI::App (its one option table) and reads them here; what
// CLI11 reports by exceptions comes back as one line naming the argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/tool_language.h"

namespace CLI {
class App;
}

// An App for `program` without CLI11's own help flag and usage text: each
// tool prints its one usage text, in the user's language.
void prepareToolApp(CLI::App& app);

// Reads `args` (without the program's name) into the options `app` and its
// subcommands declare. False for a usage error, with `problem` one line in
// `language` naming the wrong argument: an unknown option, an argument left
// over, an option without its value or given twice.
bool parseToolArguments(CLI::App& app, const std::vector<std::string>& args, ToolLanguage language,
                        std::string& problem);

// The place of `value` among the values `option` takes; false, with
// `problem` "option --order takes recorded|number, not "time"", when it is
// none of them.
bool readChoice(const std::string& option, const std::string& value, const std::vector<const char*>& choices,
                ToolLanguage language, size_t& choice, std::string& problem);

// That problem, for a value the tool checks otherwise; `allowed` in words.
std::string badValueProblem(const std::string& option, const std::string& value, const std::string& allowed,
                            ToolLanguage language);

// How many columns a console gives the UTF-8 text: two for each wide (East
// Asian) character, one for any other, so that usage columns line up.
size_t displayWidth(const std::string& utf8);

// The tools' version, the release's: "1.1.0".
const char* toolVersion();

// A lookup table's reason code and what it means: "-3 no such file"; in
// Chinese for the reasons a player meets.
std::string tableCodeText(int32_t code, ToolLanguage language);

// The usage error as the tool prints it: "<program>: <problem>" and where the
// usage is.
std::string usageErrorText(const std::string& program, const std::string& problem, ToolLanguage language);
