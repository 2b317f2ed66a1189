// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
#include "print/utf8.h"

#include "platform/utf8.h"

namespace pewrol::print {

char32_t next_char(std::string_view s, std::size_t& i) {
  char32_t c;
  i += decode_utf8(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, true, c);
  return c;
}

}  // namespace pewrol::print
