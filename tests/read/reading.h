// reading.h - a directory text read in this process by the directory reader, its notes printed on a console
// as the program prints them, with the reader's parts at hand.
#pragma once

#include <sstream>
#include <string>

#include "cli/messages.h"
#include "read/reader.h"

struct reading {
  explicit reading(const std::string& text, std::size_t window = pewrol::household_reader::default_window)
      : in(text), reader(in, "dir.txt", notes, window) {}
  std::istringstream in;
  std::ostringstream con;
  pewrol::console_notes notes{con};
  pewrol::household_reader reader;

  pewrol::page_framer& pages() { return reader.page_part(); }
  pewrol::household_parser& households() { return reader.household_part(); }
  std::string said() const { return con.str(); }  // what the notes printed
};
