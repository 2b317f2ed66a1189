// standard_name.h - the file name "-", which stands for a standard stream:
// standard input as the directory file or the card file --list reads,
// standard output as the card file or an export. Every part of the program
// asks here, so that "-" means the same wherever a file is named.
#pragma once

#include <string_view>

namespace pewrol {

// True when `name` stands for standard input or output ("./-" names a file).
constexpr bool names_standard_stream(std::string_view name) { return name == "-"; }

// How a message names the output `name`: "standard output" for "-", else the
// name as given.
constexpr std::string_view output_in_messages(std::string_view name) {
  return names_standard_stream(name) ? "standard output" : name;
}

}  // namespace pewrol
