// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// status.cpp - the reason of a failure in the system's words.
#include "platform/status.h"

#include <system_error>

#ifdef _WIN32
#include "platform/windows.h"
#endif

namespace pewrol {

namespace {
// s without the line end and the blanks the system's texts often end in.
std::string one_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

#ifdef _WIN32
// The system's text for a Windows error, in UTF-8, in the user's language.
std::string windows_text(DWORD e) {
  wchar_t* w = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, e, 0, reinterpret_cast<wchar_t*>(&w), 0, nullptr);
  std::string s;
  if (n > 0 && w) {
    const int m = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    s.assign(static_cast<std::size_t>(m > 0 ? m : 0), '\0');
    if (m > 0) WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), s.data(), m, nullptr, nullptr);
  }
  if (w) LocalFree(w);
  if (s.empty()) s = "Windows error " + std::to_string(e);
  return s;
}
#endif
}  // namespace

std::string status::reason() const {
  switch (what) {
    case kind::none: return {};
    case kind::errno_value: return one_line(std::generic_category().message(static_cast<int>(code)));
    case kind::own: return own;
    case kind::windows:
#ifdef _WIN32
      return one_line(windows_text(static_cast<DWORD>(code)));
#else
      return "Windows error " + std::to_string(code);
#endif
  }
  return {};
}

}  // namespace pewrol
