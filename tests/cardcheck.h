// cardcheck.h - reads a card file back the way a card program does, and says
// what is wrong with it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct card_read {
  std::string index;              // the index line
  std::vector<std::string> rows;  // the body's rows, without their CR LF
};

// An empty string when `bytes` is a well-formed card file (cards are put in
// `cards` when given), else a description of the first fault and its offset.
std::string check_cardfile(const std::string& bytes, std::vector<card_read>* cards = nullptr);

std::string read_file(const std::filesystem::path& path);  // the whole file; empty when unreadable
