// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// outcome.h - what a step of a run came to, as a value: done, or the kind of
// end it brings the run to, with the system's reason when a call of the
// system failed. The reader, the writers and the lister return one; they
// have said what went wrong already, as a note (household/notes.h), and the
// front alone turns the kind into the program's exit status.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace pewrol {

class outcome {
public:
  enum class kind : unsigned char {
    done,     // the step did what it was asked
    usage,    // the command line, or the files it names, were refused: nothing was read or written
    content,  // the directory's content (or a card file's) ended the run; no output was changed
    system,   // a file or system failure; no output was changed
  };

  outcome() = default;  // done
  static outcome usage() { return outcome(kind::usage, {}); }
  static outcome content() { return outcome(kind::content, {}); }
  // A failure of the system, for the reason `why` (success: a failure the
  // system gave no reason for, such as a console that was lost).
  static outcome system(const status& why = {}) { return outcome(kind::system, why); }

  bool ok() const { return (word & kind_bits) == 0; }
  kind is() const { return static_cast<kind>(word >> kind_shift); }
  status reason() const {
    return {static_cast<status::kind>(word >> status_shift), static_cast<std::uint32_t>(word), why_own};
  }

private:
  // The status's members, kept here rather than the status itself, so that
  // an outcome is sixteen bytes, passed and returned in registers (the
  // writers return one for every household): the status's text, then one
  // word of its code, its kind and the outcome's kind.
  static constexpr int status_shift = 32, kind_shift = 40;
  static constexpr std::uint64_t kind_bits = std::uint64_t{0xFF} << kind_shift;
  outcome(kind k, const status& s)
      : why_own(s.own),
        word(std::uint64_t{s.code} | std::uint64_t{static_cast<unsigned char>(s.what)} << status_shift |
             std::uint64_t{static_cast<unsigned char>(k)} << kind_shift) {}
  const char* why_own = nullptr;
  std::uint64_t word = 0;  // done, with no reason
};
static_assert(sizeof(outcome) == 16);

}  // namespace pewrol
