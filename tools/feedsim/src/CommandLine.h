#pragma once

#include "tools/feedsim/src/FeedSimServer.h"

#include <string>
#include <vector>

namespace feedsim {

// Reads the feedsim command line (without the program name) into options. Options take their
// value as the next argument or after '=': --port 8787 or --port=8787. False with a message when
// an option is unknown or its value does not fit; help is set by --help.
bool parseCommandLine(const std::vector<std::string> &args, ServerOptions &options, bool &help, std::string &error);
std::string usageText();

} // namespace feedsim
