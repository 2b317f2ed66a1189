// messages.h - every message the program prints, in one table, and the one
// way to print them.
//
// A message's text holds marks such as {NAME} where its arguments go, in the
// order they are given; the README and the man page name the same marks.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace pewrol {

enum class msg {
  // The command line.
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
  overwrite,
  card_file_to_terminal,
  // Files and the system.
  file_open_failed,
  read_failed,
  couldnt_create,
  couldnt_create_temp,
  write_failed,
  write_failed_stdout,
  alloc_failed,
  reason,
  // The directory's content.
  malformed_page,
  malformed_line,
  malformed_after_rule,
  malformed_from_household,
  malformed_no_households,
  error_93,
  continued_no_start,
  sepline_block,
  sepline_continued,
  household_too_large,
  no_household,
  not_a_printout,
  // The card file.
  detail_too_long,
  too_large,
  part_line,
  parts_same_file,
  part_overwrites,
  strays,
  card_too_large,
  part_too_large,
  already_holding,
  warn_599,
  unmapped_one,
  unmapped_many,
  looks_like_utf8,
  done,
  // The card lister.
  not_a_card_file,
  unreadable_card_file,
};

struct message {
  msg id;
  std::string_view text;  // every line ends in a line feed, but for the malformed page's listing
};

// Every message, in the order of msg.
const std::vector<message>& message_table();

inline std::string_view text_of(msg m) { return message_table()[static_cast<std::size_t>(m)].text; }
// The message as the README's table of messages names it: its first line,
// with the words its marks stand for, without leading blanks.
std::string name_of(msg m);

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

// Prints message m with its arguments in place of its marks.
template <class... A>
void say(std::ostream& con, msg m, const A&... args) {
  std::string_view t = text_of(m);
  ((detail::put_to_mark(con, t), con << args), ...);
  con << t;
}

// Prints the message of a failed call and, on the line after it, the system's reason.
template <class... A>
void say_failed(std::ostream& con, const status& why, msg m, const A&... args) {
  say(con, m, args...);
  if (!why.ok()) say(con, msg::reason, why.reason());
}

}  // namespace pewrol
