#pragma once
// The actions of brivento-dataserver: serve, merchant create/list/rotate-key/compact, demo.

#include "Settings.h"

#include <iosfwd>

namespace brivento::server {

// Runs the action the settings name; returns the process exit code.
int runCommand(const Settings& settings, std::ostream& out, std::ostream& err);

} // namespace brivento::server
