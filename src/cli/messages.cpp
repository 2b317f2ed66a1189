// cli/ - the front: the command line, the messages and the console, and the entries of the program and the page.
//
// messages.cpp - the texts of every message, and a note printed.
#include "cli/messages.h"

#include <iterator>

#include "cli/console.h"

namespace pewrol {

// text_of() uses a note's enum value as the index into this table and does not look at the id, so
// a row out of place would print another note's words. Marks are filled by position, not by name:
// unread_crosses needs its arguments as surname, line number, line. Rewording a text so that its
// marks change places means changing the order in which the note's arguments are given.
std::span<const note_message> note_messages() {
  // Static, because the span returned points into the table and callers keep views of its texts;
  // it is built once, on the first call.
  static const note_message table[] = {
      {note::file_open_failed, " File open on {NAME} failed.\n"},
      {note::read_failed, "Read failed on {NAME}\n"},
      {note::couldnt_create, "Couldn't create {NAME}\n"},
      {note::couldnt_create_temp, "Couldn't create a temporary file.\n"},
      {note::write_failed, "Write failed on {NAME}\n"},
      {note::malformed_page, "Malformed page.\n"},
      {note::malformed_line, ":{line}"},
      {note::malformed_after_rule, "Its households are read from the line after its heading block's rule.\n"},
      {note::malformed_from_household, "Its households are read from its first household line.\n"},
      {note::malformed_no_households, "None of its lines is read as a household: it has no heading block.\n"},
      {note::separators_apart, "Error 93 - seperator line found at different places.\n{LINE}\n"},
      {note::continued_no_start, "Continued household has no start.\n{LINE}\n"},
      {note::household_without_separator, " sepline never set.\n{FIRST} {LINES} {STOP}\n{LAST}\n"},
      {note::continuation_without_separator, " sepline never set.\n"},
      {note::household_too_large, "Household too large: {SURNAME} has more than 65535 address lines or children.\n"},
      {note::unread_crosses, "Check {SURNAME}: the text of line {N} runs across a column: {LINE}\n"},
      {note::unread_note, "Check {SURNAME}: line {N} is no part of the address; kept as a note: {LINE}\n"},
      {note::unread_no_city, "Check {SURNAME}: no city line; the address is kept as printed, from line {N}: {LINE}\n"},
      {note::no_household, "No household found in {NAME}; {OUT} is left as it was.\n"},
      {note::no_household_nothing_written, "No household found in {NAME}; nothing was written.\n"},
      {note::not_a_printout, "{NAME} is not a directory printout: no page carries the SURNAME/ADDRESS/PHONE heading.\n"},
      {note::card_file_is_directory, "The card file would overwrite the directory file.\n"},
      {note::detail_too_long, "Detail line too long. {SURNAME}\n    {CHILD}\n"},
      {note::directory_too_large, "Directory too large for one card file.\n"},
      {note::part_written, "{NAME}: {N} cards, {FIRST} to {LAST}\n"},
      {note::parts_same_file, "{NAME} and {OTHER} lead to the same file; nothing was written.\n"},
      {note::part_overwrites, "{NAME} would overwrite the directory file {DIRECTORY}; nothing was written.\n"},
      {note::strays_left, "Left as they were, from an earlier run: {NAME, ...}\n"},
      {note::card_too_large, "The card of {SURNAME} would hold more than 65535 bytes, the most one card can hold.\n"},
      {note::part_too_large, "{NAME} would be larger than 2 GB, the most one card file can hold: give --max-cards a smaller number.\n"},
      {note::already_holding, "Already holding the new cards: {NAME, ...}\n"},
      {note::more_than_cardfile_opens, "Warning: {N} cards; Cardfile may not open or save more than 599.\n"},
      {note::workbook_too_large, "Directory too large for one workbook.\n"},
      {note::cells_cut, "Warning: {N} cells held more than 32767 characters, the most a cell holds; cut there.\n"},
      {note::pdf_too_large, "Directory too large for one PDF file.\n"},
      {note::label_cut, "The label of {SURNAME} is cut: its text does not fit the label at 7 points.\n"},
      {note::no_postal_address, "No label for the households without a postal address: {SURNAME, ...}\n"},
      {note::unmapped_one, "Warning: 1 character has no Windows-1252 form; written as '?'.\n"},
      {note::unmapped_many, "Warning: {N} characters have no Windows-1252 form; written as '?'.\n"},
      {note::looks_like_utf8, "{NAME} looks like UTF-8: run again with --codepage utf-8 if its letters are wrong.\n"},
      {note::done, "Done!\n"},
      {note::not_a_card_file, "{NAME} is not a card file: {WHAT}.\n"},
      {note::unreadable_card_file, "{NAME} is not a card file pewrol can read: {WHAT}.\n"},
  };
  // Stops the build when a note has no row or a row is left over. It compares the counts only: two
  // rows exchanged still pass.
  static_assert(std::size(table) == note_count);
  return table;
}

// Indexed by the value of msg, as the notes are by theirs. The arguments are streamed as they
// come, without the quoting a note's arguments can ask for. For bad_skip, parse_options() passes
// the highest number allowed, the sheet's name and the text given, which fill {MOST}, {SHEET} and
// {N} in that order.
std::span<const front_message> front_messages() {
  static const front_message table[] = {
      {msg::usage, "Usage: pewrol (wrdlist-file) (cardfile)\n"},
      {msg::list_usage, "Usage: pewrol --list (cardfile)\n"},
      {msg::try_help, "Try 'pewrol --help' for more.\n"},
      {msg::unknown_option, "Unknown option: {OPTION}\n"},
      {msg::extra_operand, "Extra operand: {ARG}\n"},
      {msg::missing_value, "Missing value for option: {OPTION}\n"},
      {msg::unknown_codepage, "Unknown code page: {CP}\n"},
      {msg::codepages, "The code pages pewrol reads are 437, 850 and utf-8.\n"},
      {msg::bad_max_cards, "The number of cards must be 1 to 65535: {N}\n"},
      {msg::unknown_format, "Unknown format: {FORMAT}\n"},
      {msg::formats, "The formats pewrol writes are crd, csv, people-csv, vcard, json, xlsx, labels and directory.\n"},
      {msg::max_cards_format, "--max-cards shares out card files only; it does not go with --format {FORMAT}.\n"},
      {msg::max_cards_stdout, "--max-cards shares the cards out over files of their own names; it does not go with - (standard output) as the card file.\n"},
      {msg::list_format, "--list writes a card file's cards as csv, vcard or json: a card holds no people for people-csv.\n"},
      {msg::list_format_file, "--list writes a card file's cards as csv, vcard or json; not as {FORMAT}.\n"},
      {msg::unknown_sheet, "Unknown label sheet: {SHEET}\n"},
      {msg::sheets, "The label sheets pewrol prints are 5160 (also sold as 8160, 5260 and 18160) and L7160.\n"},
      {msg::bad_skip, "The labels to skip must be 0 to {MOST} on sheet {SHEET}: {N}\n"},
      {msg::unknown_paper, "Unknown paper: {PAPER}\n"},
      {msg::papers, "The papers pewrol prints the directory on are letter and a4.\n"},
      {msg::unknown_names, "Unknown form of names: {NAMES}\n"},
      {msg::names, "--names takes as-printed (the default) or title.\n"},
      {msg::labels_option, "{OPTION} lays out the labels; it does not go with {OUTPUT}.\n"},
      {msg::paper_option, "--paper sets the directory's paper; it does not go with {OUTPUT}.\n"},
      {msg::names_card_file, "--names title writes the exports' names in title case; a card file keeps them as printed.\n"},
      {msg::file_to_terminal, "--format {FORMAT} is not written to a terminal: send standard output to a file or a pipe, or name the output file.\n"},
      {msg::card_file_to_terminal, "A card file is not written to a terminal: send standard output to a file or a pipe, or name the card file.\n"},
      {msg::write_failed_stdout, "Write failed on standard output\n"},
      {msg::alloc_failed, "Alloc failed from heap\n"},
      {msg::reason, "  {REASON}\n"},
  };
  // msg_count is taken from msg::reason, so reason has to stay the last enumerator: one added
  // after it without a row would pass this check, and text_of() would read past the table.
  static_assert(std::size(table) == msg_count);
  return table;
}
// Drops the braces but keeps the words between them: " File open on {NAME} failed.\n" gives "File
// open on NAME failed."
std::string name_of(std::string_view t) {
  std::string s;
  // A text without a line feed, such as ":{line}", is taken whole: find() then gives npos, and
  // substr() stops at the end.
  for (char c : t.substr(0, t.find('\n')))
    if (c != '{' && c != '}') s += c;
  // An empty or all-blank line gives npos here, which substr() would answer with an exception; the
  // empty string is returned instead.
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

namespace {
// Whether the note ends the line of a malformed page's listing: the words on
// where its households are read from follow the listing on a line of their own.
bool ends_listing(note n) {
  // Each malformed_line adds ":{line}" without a line feed, so the listing may stand at ":12:40"
  // when one of these notes comes. Another note that can follow the listing has to be named here
  // too, or its words run on after the last number.
  return n == note::malformed_after_rule || n == note::malformed_from_household || n == note::malformed_no_households;
}

void put(std::ostream& con, const note_arg& a) {
  switch (a.is) {
    case note_arg::kind::text: con << a.text; break;
    // Goes through the console's quoting, where plain text is written to the stream as it is.
    case note_arg::kind::quoted: con << quoted{a.text}; break;
    case note_arg::kind::number: con << a.number; break;
    // The whole list fills one mark, such as {NAME, ...}: a.crd and b.crd give "a.crd, b.crd", and
    // an empty list leaves nothing in its place.
    case note_arg::kind::names:
      for (std::size_t k = 0; k < a.names.size(); ++k) con << (k ? ", " : "") << a.names[k];
      break;
  }
}
}  // namespace

// The arguments use up the marks from left to right: part_written with a.crd, 120, Abbott and
// Young prints "a.crd: 120 cards, Abbott to Young".
void say(std::ostream& con, const run_note& n) {
  if (ends_listing(n.what)) con << '\n';
  std::string_view t = text_of(n.what);
  // t shrinks past one mark for each argument. With too few arguments the marks left over are
  // printed as they stand, braces included; with too many, the extra ones land after the text's
  // end.
  for (const note_arg& a : n.arguments()) {
    detail::put_to_mark(con, t);
    put(con, a);
  }
  // What follows the last mark, usually with the line feed; a note without arguments is printed
  // whole here.
  con << t;
  // Comes after the text because the reason is a line of its own, set in by two blanks.
  // msg::reason picks the template overload, so this does not call itself.
  if (!n.why.ok()) say(con, msg::reason, n.why.reason());
}

// The charset is set on the stream, not kept in this object, since say() and put() are handed only
// the stream.
void console_notes::quoting(charset cs) { set_console_charset(con, cs); }

}  // namespace pewrol
