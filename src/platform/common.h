// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// common.h - what every platform layer does alike: splitting a path
// into its folder and its name, fresh names for new files, and the list of new
// files to remove when the process is interrupted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pewrol {

// The characters that end a folder's name in a path: '/' everywhere, and on
// Windows '\' and the ':' of a drive.
#ifdef _WIN32
inline constexpr std::string_view path_separators = "/\\:";
#else
inline constexpr std::string_view path_separators = "/";
#endif

// Where the file's own name begins in `path`: after its last separator, or at
// 0 for a bare name.
template <class Ch>
std::size_t name_start(std::basic_string_view<Ch> path, std::string_view separators = path_separators) {
  for (std::size_t i = path.size(); i > 0; --i)
    for (char c : separators)
      if (path[i - 1] == static_cast<Ch>(c)) return i;
  return 0;
}

// The folder part of `path` as a prefix to put a name behind: empty for a
// bare name, else everything up to and including the last separator.
template <class Ch>
std::basic_string<Ch> folder_prefix(std::basic_string_view<Ch> path) {
  return std::basic_string<Ch>(path.substr(0, name_start(path)));
}

// `length` letters and digits, fresh for every call: what a new file's name
// is made unique with. Seeded by the clock and the system's random source, so
// other in each process and each call as far as chance goes, not secret: a
// name that is taken already is tried again with fresh letters.
std::string fresh_letters(std::size_t length = 6);
// The same written over the n characters at p, allocating nothing: for a
// name that must change where nothing may be allocated.
void fresh_letters(char* p, std::size_t n);

// The names of the new files of a run that are not yet in place, for the
// handler that removes them when the process is interrupted. The caller keeps
// the handler out (blocks the signals, takes the lock) while it calls add() and
// drop(), together with the call that makes or removes the file, so that the
// list always names exactly the files there are: add() allocates nothing once
// reserve() has made room.
template <class Name>
class pending_files {
public:
  // Room for `more` names besides those listed; may throw std::bad_alloc. The
  // room grows as a vector's does, so that asking for it name by name stays
  // cheap however many names there are.
  void reserve(std::size_t more = 1) {
    if (head == names.size()) clear();
    if (names.capacity() - names.size() < more) names.reserve(std::max(names.size() + more, 2 * names.capacity()));
  }
  void add(Name&& n) noexcept { names.push_back(std::move(n)); }
  // The names are most often dropped in the order they were added (the parts
  // of a split): the first one goes in a step, however many there are.
  void drop(const Name& n) noexcept {
    for (std::size_t i = head; i < names.size(); ++i)
      if (names[i] == n) {
        if (i == head)
          names[head++].clear();
        else
          names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  void clear() noexcept {
    names.clear();
    head = 0;
  }
  std::span<const Name> all() const { return {names.data() + head, names.size() - head}; }

private:
  std::vector<Name> names;  // from head on
  std::size_t head = 0;
};

}  // namespace pewrol
