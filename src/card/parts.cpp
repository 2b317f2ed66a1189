// card/ - the card file: households laid out as cards, written into a card file, and card files read back.
//
// parts.cpp - the sizes and names of the parts of a split card file.
#include "card/parts.h"

#include <algorithm>

namespace pewrol {

std::vector<std::size_t> share_out(std::size_t cards, std::size_t max) {
  max = std::max<std::size_t>(max, 1);
  if (cards <= max) return {cards};
  const std::size_t k = (cards + max - 1) / max;
  std::vector<std::size_t> sizes(k, cards / k);
  for (std::size_t i = 0; i < cards % k; ++i) ++sizes[i];
  return sizes;
}

std::string part_name(const std::string& name, std::size_t k) {
#ifdef _WIN32
  constexpr const char* separators = "/\\:";
#else
  constexpr const char* separators = "/";
#endif
  const std::size_t slash = name.find_last_of(separators);
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= base) dot = name.size();
  return name.substr(0, dot) + "-" + std::to_string(k) + name.substr(dot);
}

}  // namespace pewrol
