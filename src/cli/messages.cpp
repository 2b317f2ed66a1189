// messages.cpp - the texts of every message.
#include "cli/messages.h"

namespace pewrol {

const std::vector<message>& message_table() {
  static const std::vector<message> table = {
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
      {msg::formats, "The formats pewrol writes are crd, csv, people-csv, vcard and json.\n"},
      {msg::max_cards_format, "--max-cards shares out card files only; it does not go with --format {FORMAT}.\n"},
      {msg::max_cards_stdout, "--max-cards shares the cards out over files of their own names; it does not go with - (standard output) as the card file.\n"},
      {msg::list_format, "--list writes a card file's cards as csv, vcard or json: a card holds no people for people-csv.\n"},
      {msg::overwrite, "The card file would overwrite the directory file.\n"},
      {msg::card_file_to_terminal, "A card file is not written to a terminal: send standard output to a file or a pipe, or name the card file.\n"},

      {msg::file_open_failed, " File open on {NAME} failed.\n"},
      {msg::read_failed, "Read failed on {NAME}\n"},
      {msg::couldnt_create, "Couldn't create {NAME}\n"},
      {msg::couldnt_create_temp, "Couldn't create a temporary file.\n"},
      {msg::write_failed, "Write failed on {NAME}\n"},
      {msg::write_failed_stdout, "Write failed on standard output\n"},
      {msg::alloc_failed, "Alloc failed from heap\n"},
      {msg::reason, "  {REASON}\n"},

      {msg::malformed_page, "Malformed page.\n"},
      {msg::malformed_line, ":{line}"},
      {msg::malformed_after_rule, "Its households are read from the line after its heading block's rule.\n"},
      {msg::malformed_from_household, "Its households are read from its first household line.\n"},
      {msg::malformed_no_households, "None of its lines is read as a household: it has no heading block.\n"},
      {msg::error_93, "Error 93 - seperator line found at different places.\n{LINE}\n"},
      {msg::continued_no_start, "Continued household has no start.\n{LINE}\n"},
      {msg::sepline_block, " sepline never set.\n{FIRST} {LINES} {STOP}\n{LAST}\n"},
      {msg::sepline_continued, " sepline never set.\n"},
      {msg::household_too_large, "Household too large: {SURNAME} has more than 65535 address lines or children.\n"},
      {msg::no_household, "No household found in {NAME}; {OUT} is left as it was.\n"},
      {msg::not_a_printout, "{NAME} is not a directory printout: no page carries the SURNAME/ADDRESS/PHONE heading.\n"},

      {msg::detail_too_long, "Detail line too long. {SURNAME}\n    {CHILD}\n"},
      {msg::too_large, "Directory too large for one card file.\n"},
      {msg::part_line, "{NAME}: {N} cards, {FIRST} to {LAST}\n"},
      {msg::parts_same_file, "{NAME} and {OTHER} lead to the same file; nothing was written.\n"},
      {msg::part_overwrites, "{NAME} would overwrite the directory file {DIRECTORY}; nothing was written.\n"},
      {msg::strays, "Left as they were, from an earlier run: {NAME, ...}\n"},
      {msg::card_too_large, "The card of {SURNAME} would hold more than 65535 bytes, the most one card can hold.\n"},
      {msg::part_too_large, "{NAME} would be larger than 2 GB, the most one card file can hold: give --max-cards a smaller number.\n"},
      {msg::already_holding, "Already holding the new cards: {NAME, ...}\n"},
      {msg::warn_599, "Warning: {N} cards; Cardfile may not open or save more than 599.\n"},
      {msg::unmapped_one, "Warning: 1 character has no Windows-1252 form; written as '?'.\n"},
      {msg::unmapped_many, "Warning: {N} characters have no Windows-1252 form; written as '?'.\n"},
      {msg::looks_like_utf8, "{NAME} looks like UTF-8: run again with --codepage utf-8 if its letters are wrong.\n"},
      {msg::done, "Done!\n"},

      {msg::not_a_card_file, "{NAME} is not a card file: {WHAT}.\n"},
      {msg::unreadable_card_file, "{NAME} is not a card file pewrol can read: {WHAT}.\n"},
  };
  return table;
}

std::string name_of(msg m) {
  const std::string_view t = text_of(m);
  std::string s;
  for (char c : t.substr(0, t.find('\n')))
    if (c != '{' && c != '}') s += c;
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace pewrol
