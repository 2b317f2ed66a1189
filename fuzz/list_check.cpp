// list_check.cpp - one listing of arbitrary bytes and the checks of its outcome.
#include "list_check.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cardcheck.h"
#include "cardlist.h"

using namespace pewrol;

namespace {
[[noreturn]] void violated(const std::string& what, int status, const std::string& out, std::size_t size) {
  std::cerr << "\n==== pewrol list check failed: " << what << "\n"
            << "input: " << size << " bytes; status: " << status << "\n"
            << "output (first 2000 bytes):\n" << out.substr(0, 2000) << "\n"
            << "==== end of pewrol list check report\n";
  std::cerr.flush();
  std::abort();
}

// Where s is not valid UTF-8, or holds a control character other than LF: the
// offset, or npos.
std::size_t unsafe_at(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n') || b == 0x7F) return i;
      ++i;
      continue;
    }
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || b > 0xF4 || i + len > s.size()) return i;
    char32_t c = b & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return i;
      c = c << 6 | (n & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x80 && c < 0xA0)) return i;
    i += len;
  }
  return std::string_view::npos;
}
}  // namespace

void check_list(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ostringstream con;
  const int status = list_cards(bytes, "in.crd", con);
  const std::string out = con.str();

  if (status != 0 && status != 2) violated("exit status " + std::to_string(status) + " (0 or 2 expected)", status, out, size);
  if (const std::size_t at = unsafe_at(out); at != std::string_view::npos)
    violated("invalid UTF-8 or a control character at offset " + std::to_string(at), status, out, size);

  std::vector<card_read> cards;
  const bool sound = check_cardfile(bytes, &cards).empty();
  if (status == 2) {
    const std::string head = "in.crd is not a card file: ";
    if (out.compare(0, head.size(), head) != 0 || out.size() < head.size() + 3 || out.substr(out.size() - 2) != ".\n" ||
        out.find('\n') != out.size() - 1)
      violated("a refusal that is not one line \"in.crd is not a card file: WHAT.\"", status, out, size);
    if (sound) violated("a card file the tests' reader accepts was refused", status, out, size);
    return;
  }

  const std::size_t n = static_cast<unsigned char>(bytes[3]) | std::size_t(static_cast<unsigned char>(bytes[4])) << 8;
  const std::string tail = (n ? "\n" : "") + std::to_string(n) + " cards\n";
  if (out.size() < tail.size() || out.compare(out.size() - tail.size(), tail.size(), tail) != 0)
    violated("a listing that does not end in \"" + std::to_string(n) + " cards\"", status, out, size);

  if (sound) {  // the writer's own kind of file: the listing says exactly what it holds
    std::string want;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      want += std::to_string(i + 1) + ". " + cards[i].index + "\n";
      for (const std::string& row : cards[i].rows) want += "    " + row + "\n";
      want += "\n";
    }
    want += std::to_string(cards.size()) + " cards\n";
    // Only printable ASCII compares as it stands; other bytes are shown converted.
    bool ascii = true;
    auto printable = [](const std::string& t) {
      for (char ch : t)
        if (const auto c = static_cast<unsigned char>(ch); c < 0x20 || c >= 0x7F) return false;
      return true;
    };
    for (const card_read& c : cards) {
      ascii = ascii && printable(c.index);
      for (const std::string& row : c.rows) ascii = ascii && printable(row);
    }
    if (ascii && out != want) violated("the listing differs from the cards the tests' reader finds", status, out, size);
  }
}
