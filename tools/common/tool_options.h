// The command-line tools' options, read with CLI11. A tool declares its
// options on a CLI::App (its one option table) and reads them here; what
// CLI11 reports by exceptions comes back as one line naming the argument.
#pragma once

#include <cstddef>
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

// "option --order takes recorded or number, not “time”", for a value the
// tool checks itself.
std::string badValueProblem(const std::string& option, const std::string& value, const std::string& allowed,
                            ToolLanguage language);

// How many columns a console gives the UTF-8 text: two for each wide (East
// Asian) character, one for any other, so that usage columns line up.
size_t displayWidth(const std::string& utf8);

// The tools' version, the release's: "1.1.0".
const char* toolVersion();

// The usage error as the tool prints it: "<program>: <problem>" and where the
// usage is.
std::string usageErrorText(const std::string& program, const std::string& problem, ToolLanguage language);
