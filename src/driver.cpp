// driver.cpp - the run: banner, options, the two files, the conversion.
#include "driver.h"

#include <new>
#include <ostream>
#include <variant>

#include "cardlist.h"
#include "codepage.h"
#include "console.h"
#include "convert.h"
#include "decoder.h"
#include "family.h"
#include "options.h"
#include "messages.h"
#include "page.h"
#include "platform.h"
#include "version.h"

namespace pewrol {

namespace {
constexpr std::string_view banner_tail = " - church directory to card file converter\n";

// The exit statuses, as the help lists them.
constexpr std::string_view statuses =
    "Exit status:\n"
    "  0  done: the card file is written\n"
    "  1  the arguments were refused; nothing was read or written\n"
    "  2  the directory's content ended the run; an existing card file is unchanged\n"
    "  3  a file or system failure; an existing card file is unchanged\n";

int run(const std::vector<std::string>& args, platform& sys, std::ostream& con) {
  con << "PEWROL " << version << banner_tail;
  auto parsed = parse_options(args);
  if (const auto* r = std::get_if<refusal>(&parsed)) {
    con << r->message;
    return r->status;
  }
  const options& opt = std::get<options>(parsed);
  if (opt.version) return 0;
  if (opt.help) {
    say(con, msg::usage);
    say(con, msg::list_usage);
    con << "Options:\n" << option_help() << statuses;
    return 0;
  }
  if (opt.list) {
    if (opt.operands.size() != 1 || opt.given != 1) {
      say(con, msg::list_usage);
      say(con, msg::try_help);
      return 1;
    }
    return list_card_file(sys, opt.operands[0], con);
  }
  if (opt.operands.size() < 2) {  // operands beyond the second are ignored
    con << usage_lines();
    return 1;
  }
  const std::string& dirname = opt.operands[0];
  const std::string& crdname = opt.operands[1];
  const bool from_stdin = dirname == "-";
  if (!from_stdin && sys.exists(dirname) && sys.same_file(dirname, crdname)) {
    say(con, msg::overwrite);
    return 1;
  }
  // A file an editor saved as UTF-8 or UTF-16 is read as the 8-bit file it
  // was; a DOS code page is mapped as the cards are written. A byte-order mark
  // says what the file is, whatever the option asked. The file's first bytes
  // are read only once the card file is prepared, so the order of the
  // failures stays as it was.
  unmapped_count unmapped;
  opened<input> in = from_stdin ? sys.standard_input() : sys.open(dirname);
  if (!in.file) {
    say_failed(con, in.why, msg::file_open_failed, dirname);
    return 3;
  }
  auto d = std::make_unique<decoding_input>(std::move(in.file), opt.text == directory_text::utf8, unmapped);
  decoding_input* decoded = d.get();
  page tpage(std::move(d), dirname, con);
  family wfam(sys, crdname, con);
  if (wfam.failed()) return wfam.failed();
  // A file read through the decoder is Windows-1252 by then.
  charset cs = charset::windows1252;
  if (decoded->form() == text_form::bytes && opt.text == directory_text::cp437) cs = charset::cp437;
  if (decoded->form() == text_form::bytes && opt.text == directory_text::cp850) cs = charset::cp850;
  wfam.write_as(character_set::of(cs), unmapped);
  set_console_charset(con, cs);
  wfam.max_per_file(opt.max_cards, from_stdin ? std::string() : dirname);
  return convert(tpage, wfam, con);
}
}  // namespace

int pewrol_run(const std::vector<std::string>& args, platform& sys, std::ostream& con) {
  try {
    prepare_console(con);
    return run(args, sys, con);
  } catch (const std::bad_alloc&) {  // the objects are gone by now, and their files with them
    say(con, msg::alloc_failed);
    return 3;
  }
}

}  // namespace pewrol
