// windows_command_line.h - a command line for CreateProcessW, for the tests
// that start the program on Windows.
#pragma once

#include <string>

// One argument, quoted so that the program's CommandLineToArgvW reads it
// back as it is.
inline std::wstring quoted_argument(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(2 * slashes, L'\\');
  return q + L"\"";
}
