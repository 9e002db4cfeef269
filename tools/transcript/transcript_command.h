// The transcript command, whole: arguments in, standard output and standard
// error out, so that tests run it as the program runs it.
#pragma once

#include <string>
#include <vector>

#include "common/tool_language.h"
#include "transcript/follow.h"

// `args` without the program's name, paths as toolArguments gives them;
// usage and messages in `language`. Returns the exit status: 0 (also for
// --help and --version); 1 for a failure told in `err`, with nothing in
// `out`; 2 for a usage error. --follow writes to `followOutputs` as it goes
// instead, until it is stopped.
int runTranscript(const std::vector<std::string>& args, std::string& out, std::string& err,
                  ToolLanguage language = ToolLanguage::English,
                  const FollowOutputs& followOutputs = standardFollowOutputs());
