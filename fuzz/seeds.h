// seeds.h - the first inputs of the conversion's fuzzing: directory texts
// under heads that ask for every option, read size and failure.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Named inputs: the directory texts of the golden cases under `golden` (a
// folder of case folders) under a few heads, and a few directories made here
// under every head. The same folder gives the same seeds.
std::vector<std::pair<std::string, std::string>> conversion_seeds(const std::string& golden);
