// reasons.cpp - the system's reasons as marks.
#include "reasons.h"

#include <algorithm>
#include <string_view>

std::string reasons_as_marks(const std::string& out) {
  static constexpr std::string_view failures[] = {" File open on ", "Read failed on ", "Couldn't create ",
                                                  "Write failed on "};
  std::string r;
  bool after_failure = false;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size() - 1) + 1;
    const std::string_view line = std::string_view(out).substr(at, end - at);
    const bool reason = line.size() > 3 && line.substr(0, 2) == "  " && line[2] != ' ' && line.back() == '\n';
    if (after_failure && reason)
      r += "  <reason>\n";
    else
      r += line;
    after_failure = false;
    for (std::string_view f : failures) after_failure |= line.substr(0, f.size()) == f;
    at = end;
  }
  return r;
}
