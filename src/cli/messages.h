// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// messages.h - every message the program prints, in one table, and the one
// way to print them: the front's own, about the command line, and the words
// of every note the run makes (household/notes.h).
//
// A message's text holds marks such as {NAME} where its arguments go, in the
// order they are given; the README and the man page name the same marks.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "household/notes.h"
#include "platform/status.h"

namespace pewrol {

// The front's own messages: the command line, and what becomes of the console.
enum class msg {
  usage,
  list_usage,
  try_help,
  unknown_option,
  extra_operand,
  missing_value,
  unknown_codepage,
  codepages,
  bad_max_cards,
  unknown_format,
  formats,
  max_cards_format,
  max_cards_stdout,
  list_format,
  list_format_file,
  unknown_sheet,
  sheets,
  bad_skip,
  unknown_paper,
  papers,
  unknown_names,
  names,
  labels_option,
  paper_option,
  names_card_file,
  file_to_terminal,
  card_file_to_terminal,
  write_failed_stdout,
  alloc_failed,
  reason,  // the system's reason for a failure, on the line after its message
};
inline constexpr std::size_t msg_count = static_cast<std::size_t>(msg::reason) + 1;

// A message's text: every line ends in a line feed, but for the malformed
// page's listing, whose lines share one.
struct note_message {
  note id;
  std::string_view text;
};
struct front_message {
  msg id;
  std::string_view text;
};

// The texts of the notes, in the order of `note`, and of the front's own
// messages, in the order of `msg`.
std::span<const note_message> note_messages();
std::span<const front_message> front_messages();

inline std::string_view text_of(note n) { return note_messages()[static_cast<std::size_t>(n)].text; }
inline std::string_view text_of(msg m) { return front_messages()[static_cast<std::size_t>(m)].text; }
// A message as the README's table of messages names it: its first line,
// with the words its marks stand for, without leading blanks.
std::string name_of(std::string_view text);

namespace detail {
// Writes `t` up to its next {MARK} and moves past the mark; the rest when none is left.
inline void put_to_mark(std::ostream& con, std::string_view& t) {
  const std::size_t open = t.find('{');
  const std::size_t close = open == std::string_view::npos ? open : t.find('}', open);
  if (close == std::string_view::npos) {
    con << t;
    t = {};
    return;
  }
  con << t.substr(0, open);
  t.remove_prefix(close + 1);
}
}  // namespace detail

// Prints the front's message m with its arguments in place of its marks.
template <class... A>
void say(std::ostream& con, msg m, const A&... args) {
  std::string_view t = text_of(m);
  ((detail::put_to_mark(con, t), con << args), ...);
  con << t;
}

// Prints a note: its message with its arguments in place, text of the
// directory shown as the console shows it (console.h), and on the line after
// it the system's reason when it has one.
void say(std::ostream& con, const run_note& n);

// The notes of a run, printed on a console as they come.
class console_notes final : public note_sink {
public:
  explicit console_notes(std::ostream& con) : con(con) {}
  void add(const run_note& n) override { say(con, n); }
  std::string title(note what) const override { return name_of(text_of(what)); }
  void quoting(charset cs) override;

private:
  std::ostream& con;
};

}  // namespace pewrol
