// reasons.h - console output compared across systems: the line of the
// system's reason that follows a failure message has other words on each.
#pragma once

#include <string>

// `out` with each line that follows a failure message and holds the system's
// reason (two blanks, then its words) as the mark "  <reason>".
std::string reasons_as_marks(const std::string& out);
