// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// byte_sink.h - where the bytes of a file a writer makes go, in order, as they are made: a workbook's archive, a
// PDF file.
#pragma once

#include <string>
#include <string_view>

namespace pewrol {

// Takes the bytes of a file in order, in pieces of any size. It cannot fail: a sink that writes to a file keeps
// its own error for its owner to report when the writer is done.
class byte_sink {
public:
  virtual ~byte_sink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Appends to a string; its owner may write the string out and empty it between any two calls of the writer that
// feeds it.
class string_sink final : public byte_sink {
public:
  explicit string_sink(std::string& out) : out(out) {}
  void write(std::string_view bytes) override { out.append(bytes); }

private:
  std::string& out;
};

}  // namespace pewrol
