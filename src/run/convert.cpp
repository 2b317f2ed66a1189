// run/ - one run of the program: the reader's households to the writer the command line asks for.
//
// convert.cpp - the conversion: the reader's households, one after another,
// to the writer.
#include "run/convert.h"

#include <memory>
#include <vector>

#include "card/writer.h"
#include "household/writer.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "read/decoder.h"
#include "run/export_writer.h"

namespace pewrol {

namespace {
// Every household of the directory to the writer, then its finish. The
// writer's own type, so that its calls are direct.
template <class writer>
outcome households_into(household_reader& reader, writer& out, platform& sys, const std::string& dirname,
                        const std::string& outname, note_sink& notes) {
  // A run that the content ends before any page carried the heading was
  // given something else than a printout, whatever stopped it first: the
  // last note says so.
  auto ended = [&](const outcome& o) {
    if (o.is() == outcome::kind::content && !reader.saw_heading()) notes.add({note::not_a_printout, {dirname}});
    return o;
  };
  std::uint64_t households = 0;
  while (const household* h = reader.next()) {
    ++households;
    if (outcome o = out.add(*h); !o.ok()) return ended(o);
  }
  if (!reader.result().ok()) return ended(reader.result());

  // A file that holds no printout, or no household, changes nothing: a typo
  // in a name or a pipeline must not wipe a card file.
  if (!reader.saw_heading() && reader.saw_lines()) return ended(outcome::content());
  if (households == 0) {
    // Where there is an output of that name the run says it is as it was;
    // where there is none (standard output, a name not made yet, the page's
    // files) it names none.
    if (!names_standard_stream(outname) && sys.exists(outname))
      notes.add({note::no_household, {dirname, outname}});
    else
      notes.add({note::no_household_nothing_written, {dirname}});
    return outcome::content();
  }
  return out.finish();
}
}  // namespace

outcome convert(const conversion& job, platform& sys, note_sink& notes, const conversion_settings& how) {
  const std::string& dirname = job.directory;
  const std::string& outname = job.output;
  const bool from_stdin = names_standard_stream(dirname);
  if (!from_stdin && !names_standard_stream(outname) && sys.exists(dirname) && sys.same_file(dirname, outname)) {
    notes.add({note::card_file_is_directory});
    return outcome::usage();
  }

  // A file an editor saved as UTF-8 or UTF-16 is read as the 8-bit file it
  // was; a DOS code page is mapped as the cards are written. A byte-order mark
  // says what the file is, whatever the option asked. The file's first bytes
  // are read only once the output is prepared, so that a refused output is
  // said before anything of the directory.
  opened<input> in = open_input(sys, dirname);
  if (!in.file) {
    notes.add({note::file_open_failed, {dirname}, in.why});
    return outcome::system(in.why);
  }
  const std::uint64_t directory_bytes = in.file->size();
  unmapped_count unmapped;
  auto decoder = std::make_unique<decoding_input>(std::move(in.file), job.text == directory_text::utf8, unmapped);
  decoding_input& decoded = *decoder;
  // An export writes the households as printed, in Unicode: the characters
  // a Unicode file's '?' stand for are kept for it.
  if (job.format) decoded.keep_replaced();
  // A json export keeps the reader's notes beside the households.
  std::vector<diagnostic> diagnostics;
  keeping_notes kept(notes, diagnostics);
  const bool keeps = job.format == export_kind::json;
  household_reader reader(std::move(decoder), dirname, keeps ? static_cast<note_sink&>(kept) : notes, how.page_window);

  auto convert_into = [&](household_writer& out) {
    if (outcome o = out.open(); !o.ok()) return o;
    charset cs = charset::windows1252;  // a decoded file is Windows-1252 by now
    if (decoded.form() == text_form::bytes && job.text == directory_text::cp437) cs = charset::cp437;
    if (decoded.form() == text_form::bytes && job.text == directory_text::cp850) cs = charset::cp850;
    out.text_in(character_set::of(cs));
    notes.quoting(cs);
    if (job.format) reader.read_as_printed(character_set::of(cs), decoded.form() == text_form::bytes ? nullptr : &decoded.replaced());
    return outcome();
  };
  // The output asked for.
  auto converted = [&]() {
    if (!job.format) {
      cardfile_writer crd(sys, outname, notes, unmapped, how.card_memory, how.card_file_limit);
      crd.max_per_file(job.max_cards, from_stdin ? std::string() : dirname);
      crd.directory_size(directory_bytes);
      if (outcome o = convert_into(crd); !o.ok()) return o;
      return households_into(reader, crd, sys, dirname, outname, notes);
    }
    export_writer exported(sys, outname, keeps ? static_cast<note_sink&>(kept) : notes, *job.format,
                           keeps ? &diagnostics : nullptr, how.card_memory);
    exported.names_in_title_case(job.names_in_title_case);
    exported.printing(job.printing, reader.heading(), unmapped);
    if (outcome o = convert_into(exported); !o.ok()) return o;
    return households_into(reader, exported, sys, dirname, outname, notes);
  };
  const outcome o = converted();
  // A file an editor saved again as UTF-8 without a mark reads as 8-bit
  // bytes: its letters come out wrong and, where they stand before a column,
  // the columns shift. The last word of the run, however it ended, since the
  // other notes may be what the wrong reading led to.
  if (decoded.looks_utf8()) notes.add({note::looks_like_utf8, {dirname}});
  if (o.ok()) notes.add({note::done});
  return o;
}

}  // namespace pewrol
