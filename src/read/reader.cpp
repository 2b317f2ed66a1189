// read/ - the reader: the directory file's bytes to lines, lines to pages, and a page's columns to households.
//
// reader.cpp - the households of a directory file, one after another.
#include "read/reader.h"

#include <cerrno>
#include <istream>
#include <utility>

namespace pewrol {

namespace {
// A stream read as the directory file.
class stream_input : public input {
public:
  explicit stream_input(std::istream& i) : in(i) {}
  status read(char* p, std::size_t n, std::size_t& got) override {
    in.read(p, static_cast<std::streamsize>(n));
    got = in.bad() ? 0 : static_cast<std::size_t>(in.gcount());
    return in.bad() ? status::from_errno(EIO) : status();
  }

private:
  std::istream& in;
};
}  // namespace

household_reader::household_reader(std::unique_ptr<input> in, const std::string& name, note_sink& notes,
                                   std::size_t window)
    : lines(std::move(in), name, notes), pages(lines, notes, window), parser(pages) {}

household_reader::household_reader(std::istream& in, const std::string& name, note_sink& notes, std::size_t window)
    : household_reader(std::make_unique<stream_input>(in), name, notes, window) {}

const household* household_reader::next() {
  // Two records in turn: the household handed out stays whole while the
  // next one is cut out of the page into the other.
  auto hand = [&] {
    std::swap(cutting, handed);
    cutting->clear();
    return handed;
  };
  for (;;) {
    if (!lines.result().ok()) return nullptr;
    switch (where) {
      case stage::load:
        if (!parser.next_page()) {
          where = stage::done;
          if (!lines.result().ok() || !cutting->held()) return nullptr;
          return hand();  // the household held when the file ends inside its last page
        }
        // The household held from the page before is whole once this page
        // has shown whether it goes on here.
        if (parser.continues()) parser.finish(*cutting);
        if (!lines.result().ok()) return nullptr;
        where = stage::extract;
        if (cutting->held()) return hand();
        break;
      case stage::extract:
        parser.cut(*cutting);
        if (!lines.result().ok()) return nullptr;
        // The last household of a page stays held across the next page.
        if (!parser.more()) {
          where = stage::load;
          break;
        }
        return hand();
      case stage::done:
        return nullptr;
    }
  }
}

}  // namespace pewrol
