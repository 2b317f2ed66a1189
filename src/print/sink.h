// print/ - the printed outputs: mailing labels and a printed directory, as PDF files of the program's own making.
//
// sink.h - where the bytes of a PDF file go as they are made.
#pragma once

#include <string>
#include <string_view>

namespace pewrol::print {

// Takes the bytes of a file in order, in pieces of any size. It cannot fail: a sink that writes to a file keeps
// its own error for its owner to report when the writer is done.
class byte_sink {
public:
  virtual ~byte_sink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Appends to a string.
class string_sink final : public byte_sink {
public:
  explicit string_sink(std::string& out) : out(out) {}
  void write(std::string_view bytes) override { out.append(bytes); }

private:
  std::string& out;
};

}  // namespace pewrol::print
