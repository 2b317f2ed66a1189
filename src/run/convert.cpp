// convert.cpp - the conversion: the reader's households, one after another,
// to the writer.
#include "run/convert.h"

#include <memory>
#include <ostream>

#include "card/writer.h"
#include "cli/console.h"
#include "read/decoder.h"
#include "run/export_writer.h"
#include "household/writer.h"
#include "cli/messages.h"
#include "platform/platform.h"
#include "platform/standard_name.h"

namespace pewrol {

namespace {
// Every household of the directory to the writer, then its finish. The
// writer's own type, so that its calls are direct.
template <class writer>
int households_into(page& reader, writer& out, const std::string& dirname, const std::string& outname,
                    std::ostream& con) {
  // A run that the content ends before any page carried the heading was
  // given something else than a printout, whatever stopped it first: the
  // last line says so.
  auto ended = [&](int rc) {
    if (rc == 2 && !reader.saw_heading()) say(con, msg::not_a_printout, dirname);
    return rc;
  };
  std::uint64_t households = 0;
  while (const family* h = reader.next()) {
    ++households;
    if (int rc = out.add(*h)) return ended(rc);
  }
  if (int rc = reader.failed()) return ended(rc);

  // A file that holds no printout, or no household, changes nothing: a typo
  // in a name or a pipeline must not wipe a card file.
  if (!reader.saw_heading() && reader.saw_lines()) return ended(2);
  if (households == 0) {
    say(con, msg::no_household, dirname, output_in_messages(outname));
    return 2;
  }
  return out.finish();
}
}  // namespace

int convert(const options& opt, platform& sys, std::ostream& con, const conversion_settings& how) {
  const std::string& dirname = opt.operands[0];
  const std::string& outname = opt.operands[1];
  const bool from_stdin = names_standard_stream(dirname);
  if (!from_stdin && !names_standard_stream(outname) && sys.exists(dirname) && sys.same_file(dirname, outname)) {
    say(con, msg::overwrite);
    return 1;
  }

  // A file an editor saved as UTF-8 or UTF-16 is read as the 8-bit file it
  // was; a DOS code page is mapped as the cards are written. A byte-order mark
  // says what the file is, whatever the option asked. The file's first bytes
  // are read only once the output is prepared, so that a refused output is
  // said before anything of the directory.
  opened<input> in = from_stdin ? sys.standard_input() : sys.open(dirname);
  if (!in.file) {
    say_failed(con, in.why, msg::file_open_failed, dirname);
    return 3;
  }
  unmapped_count unmapped;
  auto decoder = std::make_unique<decoding_input>(std::move(in.file), opt.text == directory_text::utf8, unmapped);
  decoding_input& decoded = *decoder;
  page reader(std::move(decoder), dirname, con, how.page_window);

  charset cs = charset::windows1252;  // a decoded file is Windows-1252 by now
  auto convert_into = [&](household_writer& out) {
    if (int rc = out.open()) return rc;
    if (decoded.form() == text_form::bytes && opt.text == directory_text::cp437) cs = charset::cp437;
    if (decoded.form() == text_form::bytes && opt.text == directory_text::cp850) cs = charset::cp850;
    out.text_in(character_set::of(cs));
    set_console_charset(con, cs);
    return 0;
  };
  // The output the options ask for.
  auto converted = [&]() {
    if (!opt.format) {
      cardfile_writer crd(sys, outname, con, unmapped, how.card_memory, how.card_file_limit);
      crd.max_per_file(opt.max_cards, from_stdin ? std::string() : dirname);
      if (int rc = convert_into(crd)) return rc;
      return households_into(reader, crd, dirname, outname, con);
    }
    const export_kind kind = *opt.format;
    std::vector<reader_note> notes;
    if (kind == export_kind::json) reader.keep_notes(&notes);
    export_writer exported(sys, outname, con, kind, kind == export_kind::json ? &notes : nullptr, how.card_memory);
    if (int rc = convert_into(exported)) return rc;
    return households_into(reader, exported, dirname, outname, con);
  };
  const int rc = converted();
  // A file an editor saved again as UTF-8 without a mark reads as 8-bit
  // bytes: its letters come out wrong and, where they stand before a column,
  // the columns shift. The last word of the run, however it ended, since the
  // other messages may be what the wrong reading led to.
  if (decoded.looks_utf8()) say(con, msg::looks_like_utf8, dirname);
  if (rc == 0) say(con, msg::done);
  return rc;
}

}  // namespace pewrol
