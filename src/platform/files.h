// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// files.h - the file a name on the command line stands for, decided here for
// every part of the program: "-" is a standard stream (standard input as the
// directory file or the card file --list reads, standard output as the card
// file or an export), any other name a file ("./-" names a file); and the
// steps every writer takes with its output.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pewrol {

// True when `name` stands for standard input or output.
constexpr bool names_standard_stream(std::string_view name) { return name == "-"; }

// How a message names the output `name`: "standard output" for "-", else the
// name as given.
constexpr std::string_view output_in_messages(std::string_view name) {
  return names_standard_stream(name) ? "standard output" : name;
}

// The input `name` stands for: standard input for "-", else the file opened.
opened<input> open_input(platform& sys, const std::string& name);

// The output `name` stands for: standard output for "-", else the file
// prepared (platform::create).
opened<output> open_output(platform& sys, const std::string& name);

// Makes what was written to `out` durable and puts it in place: sync(),
// commit(), settle(); the first failure. After a failure of settle() the new
// file is in place all the same.
status put_in_place(output& out);

}  // namespace pewrol
