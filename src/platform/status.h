// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// status.h - the outcome of a call to the system, as a value: success, or what
// went wrong in the system's own terms, so that the message of a failure can
// say why. Sixteen bytes, passed and returned in registers.
#pragma once

#include <cstdint>
#include <string>

namespace pewrol {

class outcome;

class status {
public:
  status() = default;  // success

  // A failure the system reported with this errno value (on every system:
  // the C library's numbers, which the in-memory platform uses as well).
  static status from_errno(int e) { return {kind::errno_value, static_cast<std::uint32_t>(e), nullptr}; }
  // A failure a Windows API call reported (GetLastError()).
  static status from_windows(unsigned long e) { return {kind::windows, static_cast<std::uint32_t>(e), nullptr}; }
  // A refusal of pewrol's own, where no call of the system failed; `why` is
  // a text that lives as long as the program.
  static status refused(const char* why) { return {kind::own, 0, why}; }

  bool ok() const { return what == kind::none; }
  // For a failure of the C library, its errno value; else 0.
  int errno_value() const { return what == kind::errno_value ? static_cast<int>(code) : 0; }

  // The reason, in the system's words (strerror, FormatMessageW) or pewrol's
  // own for a refusal: one line, without a line end. Empty for success.
  std::string reason() const;

private:
  friend class outcome;  // which keeps the same three members beside its own
  enum class kind : unsigned char { none, errno_value, windows, own };
  status(kind k, std::uint32_t c, const char* w) : own(w), code(c), what(k) {}
  const char* own = nullptr;
  std::uint32_t code = 0;  // an errno value, or a Windows error code (a DWORD)
  kind what = kind::none;
};

}  // namespace pewrol
