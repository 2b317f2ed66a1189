// export_run - a run that exports the households of a directory file, as the
// program will once it writes exports: for timing an export against a card
// file run of the same directory.
//
// Usage:  export_run FORMAT DIRECTORY-FILE OUTPUT-FILE
//
// FORMAT is csv, people-csv, vcard or json. Reads the directory file with the
// program's reader, writes every household in the format to a new file beside
// OUTPUT-FILE in pieces of 256 KiB, makes it durable and puts it in place, as
// the card file is put in place. Prints nothing; exits 1 when the arguments
// are refused, 2 or 3 as a run would.
//
// With the measuring tool of bench/run.sh, against the card file run:
//
//   measure 15 build/default/pewrol dir.txt out.crd
//   measure 15 build/bench/export_run csv dir.txt out.csv
//
// Build (after cmake --workflow --preset default):
//   c++ -std=c++20 -O2 -Isrc bench/export_run.cpp build/default/libpewrol_core.a -o build/bench/export_run
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "export.h"
#include "page.h"
#include "platform.h"

using namespace pewrol;

int main(int argc, char** argv) {
  export_kind kind{};
  if (argc != 4 || !export_kind_named(argv[1], kind)) {
    std::fprintf(stderr, "usage: export_run csv|people-csv|vcard|json DIRECTORY-FILE OUTPUT-FILE\n");
    return 1;
  }
  platform& sys = native();
  opened<input> in = sys.open(argv[2]);
  opened<output> out = sys.create(argv[3]);
  if (!in.file || !out.file) {
    std::fprintf(stderr, "export_run: cannot open %s or create %s\n", argv[2], argv[3]);
    return 3;
  }
  std::ostringstream con;  // the reader's messages
  page reader(std::move(in.file), argv[2], con);
  const auto format = make_export(kind, character_set::of(charset::windows1252));
  std::string text;
  constexpr std::size_t piece = 256 * 1024;
  text.reserve(piece + 64 * 1024);
  auto write = [&] {
    const bool ok = out.file->write(text.data(), text.size()).ok();
    text.clear();
    return ok;
  };
  format->begin(text);
  std::size_t number = 0;
  while (const family* f = reader.next()) {
    format->household(text, *f, ++number);
    if (text.size() >= piece && !write()) return 3;
  }
  if (reader.failed()) return reader.failed();
  format->end(text, {});
  if (!write() || !out.file->sync().ok() || !out.file->commit().ok()) return 3;
  out.file->settle();
  return 0;
}
