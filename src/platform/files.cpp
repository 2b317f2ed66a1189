// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// files.cpp - names to files, and an output put in place.
#include "platform/files.h"

namespace pewrol {

opened<input> open_input(platform& sys, const std::string& name) {
  return names_standard_stream(name) ? sys.standard_input() : sys.open(name);
}

opened<output> open_output(platform& sys, const std::string& name) {
  return names_standard_stream(name) ? sys.standard_output() : sys.create(name);
}

status put_in_place(output& out) {
  if (status s = out.sync(); !s.ok()) return s;
  if (status s = out.commit(); !s.ok()) return s;
  // The new file is in place from here on, even if making that durable fails.
  return out.settle();
}

}  // namespace pewrol
