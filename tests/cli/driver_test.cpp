// driver_test.cpp - the run as a whole, in process: what it asks of the
// platform for each command line, and how it ends.
#include "cli/driver.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/console.h"
#include "fixture.h"
#include "platform/platform.h"
#include "platform/memory.h"

using namespace pewrol;

namespace {
// The same page serves as the file on disk, as standard input and as the in-memory file, so
// results from those sources can be compared. Each pair is a column and the text to put there.
const std::string text = dirpage({cols({{0, "ABBOTT"}, {31, "Carl"}}), cols({{2, "1 Elm St"}, {33, "Ann"}}),
                                    cols({{2, "Troy, NY 12180"}}), sep});

// An input that hands out a string it owns, piece by piece; `at` is how far the reader has come.
struct text_input : input {
  explicit text_input(std::string t) : bytes(std::move(t)) {}
  status read(char* p, std::size_t n, std::size_t& got) override {
    // `at` stays at or below the size, so the subtraction can't wrap. Once the text is used up
    // this gives 0 bytes with a default status, which is how the end shows.
    got = std::min(n, bytes.size() - at);
    std::memcpy(p, bytes.data() + at, got);
    at += got;
    return {};
  }
  std::string bytes;
  std::size_t at = 0;
};

// The real platform, with each call written down; standard input holds
// `text`, and standard output is kept in memory.
struct recording_platform : platform {
  // One string in call order, so a test compares both which calls were made and their sequence; ""
  // means that none was.
  std::string calls;
  bool out_of_memory = false;  // open() throws std::bad_alloc
  memory_platform memory;      // its standard_out: what went to standard output

  // The separator goes in before each call but the first, as in "exists a; open a", with nothing
  // trailing.
  void note(const std::string& c) { calls += (calls.empty() ? "" : "; ") + c; }
  opened<input> open(const std::string& name) override {
    // Noted before the throw and before the real open, so an attempt that fails is in the record
    // too.
    note("open " + name);
    if (out_of_memory) throw std::bad_alloc();
    return native().open(name);
  }
  opened<input> standard_input() override {
    note("standard input");
    // Each call starts a new reader at the beginning of the text.
    return {std::make_unique<text_input>(text), {}};
  }
  opened<output> create(const std::string& name) override {
    note("create " + name);
    return native().create(name);
  }
  opened<output> standard_output() override {
    note("standard output");
    // The bytes land in memory.standard_out and the test program's own output stays free of card
    // data.
    return memory.standard_output();
  }
  opened<spool> scratch() override {
    // No row of the table below lists this call, so a run that asked for a spool there would fail
    // the comparison.
    note("scratch");
    return native().scratch();
  }
  std::string identity(const std::string& name) override {
    note("identity " + name);
    return native().identity(name);
  }
  bool exists(const std::string& name) override {
    note("exists " + name);
    return native().exists(name);
  }
};

// The tests look for the banner's start and this end, and leave what stands between them
// unchecked.
const std::string banner_end = " - church directory to card file converter\n";

TEST(pewrol_run, asks_the_platform_only_for_what_the_command_line_needs) {
  scratch s;
  std::ofstream(s / "dir.txt", std::ios::binary) << text;
  const std::string dir = s / "dir.txt", crd = s / "out.crd", missing = s / "missing.txt";
  const std::string usage = "Usage: pewrol (wrdlist-file) (cardfile)\nTry 'pewrol --help' for more.\n";
  const std::string list_usage = "Usage: pewrol --list (cardfile)\nTry 'pewrol --help' for more.\n";
  const std::string reason = "  <reason>\n";
  // The last two members have defaults, so rows that write to a named file on no terminal can
  // leave them out. Status 0 is a finished run, 1 a command line that was refused and 3 a file
  // that could not be opened.
  const struct {
    const char* why;
    std::vector<std::string> args;
    std::string calls;
    int status;
    std::string out;            // after the banner; "*" for any
    bool terminal = false;      // standard output is a terminal
    std::string on_stdout = {};  // how what went to standard output begins
  } cases[] = {
      {"no arguments", {}, "", 1, usage},
      {"one file name", {dir}, "", 1, usage},
      {"--help opens nothing", {"--help", dir, crd}, "", 0, "*"},
      {"--version opens nothing", {"--version", dir, crd}, "", 0, ""},
      {"an unknown option opens nothing", {"--frobnicate", dir, crd}, "", 1,
       "Unknown option: --frobnicate\n" + usage},
      {"a conversion", {dir, crd}, "exists " + dir + "; identity " + dir + "; identity " + crd + "; open " + dir + "; create " + crd, 0,
       "Done!\n"},
      {"standard input is not compared with the card file", {"-", crd}, "standard input; create " + crd, 0,
       "Done!\n"},
      {"the same file twice", {dir, dir}, "exists " + dir + "; identity " + dir + "; identity " + dir, 1,
       "The card file would overwrite the directory file.\n"},
      {"no card file is made when the directory file can't be opened", {missing, crd},
       "exists " + missing + "; open " + missing, 3, " File open on " + missing + " failed.\n" + reason},
      {"a third file name opens nothing", {dir, crd, "more.crd"}, "", 1, "Extra operand: more.crd\n" + usage},
      {"a second file name after --list opens nothing", {"--list", crd, dir}, "", 1,
       "Extra operand: " + dir + "\n" + list_usage},
      {"an option after the file names", {dir, crd, "--format", "json"},
       "exists " + dir + "; identity " + dir + "; identity " + crd + "; open " + dir + "; create " + crd, 0, "Done!\n"},
      {"- as the card file is not compared with the directory file", {dir, "-"},
       "open " + dir + "; standard output", 0, "Done!\n", false, "MGC"},
      {"- as the card file is refused on a terminal, before anything is opened", {dir, "-"}, "", 1,
       "A card file is not written to a terminal: send standard output to a file or a pipe, or name the card file.\n",
       true},
      {"an export goes to a terminal all the same", {"--format", "json", dir, "-"},
       "open " + dir + "; standard output", 0, "Done!\n", true, "{\n  \"households\": ["},
      {"a workbook is refused on a terminal, before anything is opened", {"--format", "xlsx", dir, "-"}, "", 1,
       "--format xlsx is not written to a terminal: send standard output to a file or a pipe, or name the output "
       "file.\n",
       true},
      {"and so are the labels", {dir, "-", "--format", "labels"}, "", 1,
       "--format labels is not written to a terminal: send standard output to a file or a pipe, or name the output "
       "file.\n",
       true},
      {"the directory into a pipe", {"--format", "directory", dir, "-"}, "open " + dir + "; standard output", 0,
       "Done!\n", false, "%PDF-1.4\n"},
      {"--max-cards does not go with - as the card file", {"--max-cards", "5", dir, "-"}, "", 1,
       "--max-cards shares the cards out over files of their own names; it does not go with - (standard output) as "
       "the card file.\n" + usage},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // All rows share one card file name; a file left by the row before would spoil the existence
    // check below. Removing a file that isn't there is no error.
    std::filesystem::remove(crd);
    recording_platform sys;
    std::ostringstream con;
    // A string stream is no terminal by itself, so the row states what the run is to take it for.
    set_console_kind(con, {t.terminal, false});
    EXPECT_EQ(t.status, pewrol_run(t.args, sys, con));
    EXPECT_EQ(t.calls, sys.calls);
    const std::string out = con.str();
    ASSERT_EQ(0u, out.rfind("PEWROL ", 0)) << out;
    // The position must be known good before it is used: npos plus the length would wrap to a
    // small number and cut the text at the wrong place. Hence ASSERT, which ends the test, rather
    // than EXPECT.
    const std::size_t nl = out.find(banner_end);
    ASSERT_NE(std::string::npos, nl) << out;
    if (t.out != "*") {
      EXPECT_EQ(t.out, reasons_as_marks(out.substr(nl + banner_end.size())));
    }
    // The card file must be there exactly when the run finished and its output was not sent to
    // standard output. --help ends with 0 but has "*" for its text, so no file is expected; "MGC"
    // in on_stdout rules one out as well.
    EXPECT_EQ(t.status == 0 && t.out == "Done!\n" && t.on_stdout.empty(), std::filesystem::exists(crd));
    // rfind from position 0 can match only at the start, which makes it a prefix test. An empty
    // prefix matches anything, so rows without one need the stricter check that follows.
    EXPECT_EQ(0u, sys.memory.standard_out.rfind(t.on_stdout, 0)) << sys.memory.standard_out.substr(0, 40);
    if (t.on_stdout.empty()) {
      EXPECT_EQ("", sys.memory.standard_out);
    }
  }
}

// The directory file is not made, since open() throws before it reaches the real platform. The run
// has to turn the exception into a message and a status, and no card file may be left, as create
// comes after open.
TEST(pewrol_run, running_out_of_memory_ends_with_status_3) {
  scratch s;
  recording_platform sys;
  sys.out_of_memory = true;
  std::ostringstream con;
  EXPECT_EQ(3, pewrol_run({s / "dir.txt", s / "out.crd"}, sys, con));
  EXPECT_NE(std::string::npos, con.str().find(banner_end + "Alloc failed from heap\n")) << con.str();
  EXPECT_EQ(0u, files_in(s));
}
}  // namespace

namespace {
// Sets SOURCE_DATE_EPOCH for the runs in this process, or (null) takes it out.
void set_source_date(const char* value) {
#ifdef _WIN32
  // On Windows an empty value removes the variable, so null and "" come to the same thing here.
  _putenv_s("SOURCE_DATE_EPOCH", value ? value : "");
#else
  if (value)
    setenv("SOURCE_DATE_EPOCH", value, 1);
  else
    unsetenv("SOURCE_DATE_EPOCH");
#endif
}

// SOURCE_DATE_EPOCH as the reproducible-builds convention has it: decimal
// seconds, nothing else.
TEST(source_date, digits_alone_are_a_date) {
  // Signs, spaces and trailing characters are listed because strtoll and its kin would let them
  // by. "0" is a date, distinct from no date, which is why the result is an optional. The largest
  // 64-bit value is the last one taken; one more gives none instead of wrapping.
  const struct {
    const char* value;
    std::optional<std::int64_t> date;
  } cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"0", 0},
      {"1780000000", 1780000000},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},  // past a 64-bit count
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 17", std::nullopt},
      {"17 ", std::nullopt},
      {"1.5", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    // Null goes in as it is: getenv returns that for a variable that is not set.
    EXPECT_EQ(c.date, source_date(c.value));
  }
}

// The workbook and the PDF files on the page's platform: written whole to
// standard output, dated by SOURCE_DATE_EPOCH only; and refused by --list.
TEST(pewrol_run, the_workbook_and_the_pdf_files_to_standard_output) {
  const struct {
    const char* format;
    // The opening bytes that mark the format: a workbook is a ZIP archive, the other two are PDF.
    std::string_view starts;
  } cases[] = {{"xlsx", "PK\x03\x04"}, {"labels", "%PDF-1.4\n"}, {"directory", "%PDF-1.4\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // The cast gives both elements one type; a bare nullptr beside a string literal would leave
    // the list's type undeducible.
    for (const char* date : {static_cast<const char*>(nullptr), "86400"}) {
      memory_platform sys;
      sys.files["dir.txt"] = text;
      // The environment belongs to the whole process, so the variable is taken out again straight
      // after the run, before the checks.
      set_source_date(date);
      std::ostringstream con, err;
      EXPECT_EQ(0, pewrol_run({"--format", c.format, "dir.txt", "-"}, sys, con, err));
      set_source_date(nullptr);
      EXPECT_EQ(0u, sys.standard_out.rfind(c.starts, 0));
      // With a separate stream for messages, the banner and "Done!" go to err and con stays empty.
      EXPECT_EQ("", con.str());
      EXPECT_NE(std::string::npos, err.str().find("\nDone!\n")) << err.str();
      const bool dated = sys.standard_out.find("/CreationDate (D:19700102000000Z)") != std::string::npos;
      // 86400 seconds is one day after the start of 1970, hence 19700102. Labels with that date
      // must carry it and labels without must not; the workbook, which starts with P and not %,
      // has no such entry either way.
      EXPECT_EQ(date && c.starts[0] == '%', dated);
    }
    // This platform holds no files, so a complaint about the format, not about opening cards.crd,
    // shows that the format is checked first.
    memory_platform sys;
    std::ostringstream con;
    EXPECT_EQ(1, pewrol_run({"--list", "--format", c.format, "cards.crd"}, sys, con));
    EXPECT_NE(std::string::npos,
              con.str().find("--list writes a card file's cards as csv, vcard or json; not as " + std::string(c.format) +
                             ".\nTry 'pewrol --help' for more.\n"))
        << con.str();
  }
}
}  // namespace
