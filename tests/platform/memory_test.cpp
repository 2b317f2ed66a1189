// platform_memory_test.cpp - the files-in-memory platform: its files, folders
// and names, the card file's replacement, the spool, and whole conversions on
// it giving the bytes of a conversion on disk.
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "run/convert.h"
#include "failing_platform.h"
#include "fixture.h"
#include "platform/platform.h"
#include "platform/memory.h"

using namespace pewrol;

namespace {
// Gathers the rest of `in` by reads of up to `step` bytes. The loop ends on a read of 0 bytes and
// on a failed one alike, so a failure shows only as missing text: callers compare the whole
// result. With `step` 3, "abcdefg" takes at least three reads that give bytes and one that gives
// none.
std::string read_all(input& in, std::size_t step) {
  std::string s(step, '\0'), all;
  for (std::size_t n = 0; in.read(s.data(), step, n).ok() && n > 0;) all.append(s.data(), n);
  return all;
}

// What one read of n bytes gives: the count, or -1 on failure.
std::ptrdiff_t read_once(input& in, char* p, std::size_t n) {
  // 0 is the end of the file and -1 a failure, a difference read_all does not show.
  std::size_t got = 0;
  return in.read(p, n, got).ok() ? static_cast<std::ptrdiff_t>(got) : -1;
}

TEST(memory_platform, opens_files_by_any_spelling_of_their_name) {
  memory_platform sys;
  // The keys are plain names. A folder exists only through the files under it, so "sub/dir.txt" is
  // what makes "sub", and the key "-" stands for standard input.
  sys.files = {{"in.txt", "abcdefg"}, {"sub/dir.txt", "xyz"}, {"-", "from standard input"}};
  // The last name passes through "sub/x", which no file makes: ".." is worked out on the text of
  // the name, without asking whether the folder before it exists.
  const struct { const char* name; const char* want; } cases[] = {
      {"in.txt", "abcdefg"}, {"./in.txt", "abcdefg"}, {"sub/dir.txt", "xyz"},
      {"sub//./dir.txt", "xyz"}, {"sub/../in.txt", "abcdefg"}, {"./sub/x/../dir.txt", "xyz"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    auto in = sys.open(t.name).file;
    ASSERT_TRUE(in);
    EXPECT_EQ(t.want, read_all(*in, 3)) << "read 3 bytes at a time";
    char c;
    EXPECT_EQ(0, read_once(*in, &c, 1)) << "the end stays the end";
  }
  // Names are matched by case, a regular file has nothing under it, and ".." at the front is not
  // dropped, so "../in.txt" does not lead back to "in.txt".
  for (const char* missing : {"", "nothere.txt", "IN.TXT", "in.txt/x", "sub/in.txt", "../in.txt"}) {
    const opened<input> in = sys.open(missing);
    EXPECT_FALSE(in.file) << missing;
    EXPECT_EQ(ENOENT, in.why.errno_value()) << missing;
  }

  auto in = sys.standard_input().file;
  ASSERT_TRUE(in);
  EXPECT_EQ("from standard input", read_all(*in, 64));
  sys.files.erase("-");
  EXPECT_FALSE(sys.standard_input().file) << "no standard input without a file \"-\"";
}

TEST(memory_platform, a_folder_opens_but_cannot_be_read_and_takes_no_card_file) {
  memory_platform sys;
  // No entry is named "adir"; the file under it is enough to make it a folder.
  sys.files = {{"adir/in.txt", "x"}};
  for (const char* name : {"adir", "./adir", "adir/"}) {
    SCOPED_TRACE(name);
    // Opening succeeds and only the read fails, so a caller learns from its first read that the
    // name is a folder.
    auto in = sys.open(name).file;
    ASSERT_TRUE(in);
    char c;
    EXPECT_EQ(-1, read_once(*in, &c, 1));
  }
  const opened<output> out = sys.create("adir");
  EXPECT_FALSE(out.file);
  EXPECT_EQ(EISDIR, out.why.errno_value());
}

TEST(memory_platform, a_file_that_goes_away_fails_its_reader) {
  memory_platform sys;
  sys.files = {{"in.txt", "abc"}};
  auto in = sys.open("in.txt").file;
  char c[2];
  // Takes two of the three bytes. One is still unread, so the -1 below cannot be confused with
  // reaching the end.
  EXPECT_EQ(2, read_once(*in, c, 2));
  sys.files.clear();
  EXPECT_EQ(-1, read_once(*in, c, 2));
}

TEST(memory_platform, creates_card_files_only_where_a_disk_could) {
  memory_platform sys;
  sys.files = {{"in.txt", "x"}, {"sub/old.crd", "old"}};
  const struct { const char* name; bool made; const char* why; } cases[] = {
      {"new.crd", true, "the current folder"},
      {"sub/new.crd", true, "a folder with files in it"},
      {"./sub/../new.crd", true, "any spelling"},
      {"/abs.crd", true, "the root folder"},
      {"sub/old.crd", true, "over an existing file"},
      {"", false, "no name"},
      {"new/", false, "a folder's name"},
      {"sub", false, "an existing folder"},
      {"nofolder/out.crd", false, "a missing folder"},
      {"in.txt/out.crd", false, "under a regular file"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    // The output made here is a temporary, dropped uncommitted at the end of the statement. That
    // is why the five names that succeed still leave just the two files set up above.
    EXPECT_EQ(t.made, sys.create(t.name).file != nullptr) << t.name;
  }
  EXPECT_EQ(2u, sys.files.size()) << "preparing a card file changes no file";
}

TEST(memory_platform, a_card_file_takes_its_place_only_at_commit) {
  memory_platform sys;
  sys.files = {{"out.crd", "old card file"}};
  {
    auto out = sys.create("./out.crd").file;
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("MGC", 3).ok());
    // Zero bytes count as data: the length decides what is written, and the expected string below
    // needs its explicit 5 for the same reason.
    EXPECT_TRUE(out->write("\0\0", 2).ok());
    EXPECT_TRUE(out->sync().ok());
    EXPECT_EQ("old card file", sys.files["out.crd"]) << "the old file stays whole until commit";
    EXPECT_TRUE(out->commit().ok());
    EXPECT_EQ(std::string("MGC\0\0", 5), sys.files["out.crd"]);
    EXPECT_TRUE(out->settle().ok());
    EXPECT_FALSE(out->write("x", 1).ok()) << "nothing is written after commit";
    EXPECT_TRUE(out->discard().ok()) << "discarding after commit does nothing";
    EXPECT_EQ(std::string("MGC\0\0", 5), sys.files["out.crd"]);
  }
  // The output was created as "./out.crd" but its bytes went to the key "out.crd"; keeping the
  // spelling as given would have made a second entry.
  EXPECT_EQ(1u, sys.files.size()) << "replaced under its own name, no second file";

  // Two ways to give up a new file: an explicit discard, or letting the object go out of scope
  // without a commit. Both must keep the five bytes committed above.
  for (bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "discarded" : "dropped");
    {
      auto out = sys.create("out.crd").file;
      EXPECT_TRUE(out->write("new", 3).ok());
      if (discard) {
        EXPECT_TRUE(out->discard().ok());
        EXPECT_TRUE(out->discard().ok()) << "a second discard does nothing";
        EXPECT_FALSE(out->commit().ok()) << "nothing to commit after discard";
      }
    }
    EXPECT_EQ(std::string("MGC\0\0", 5), sys.files["out.crd"]);
    EXPECT_EQ(1u, sys.files.size());
  }

  // Nothing here makes a folder "sub", yet the name is good because it comes down to "new.crd".
  // The commit follows no write, so even an empty card file gets its entry.
  auto fresh = sys.create("sub/../new.crd").file;
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->commit().ok());
  EXPECT_EQ(1u, sys.files.count("new.crd")) << "a new file is kept under its plain name";
}

TEST(memory_platform, same_file_compares_what_names_lead_to) {
  memory_platform sys;
  sys.files = {{"in.txt", "x"}, {"sub/in.txt", "x"}};
  // Contents play no part: "in.txt" and "sub/in.txt" both hold "x" and are still two files. Names
  // without a file are compared too, by what they come down to.
  const struct { const char* a; const char* b; bool same; } cases[] = {
      {"in.txt", "in.txt", true},        {"in.txt", "./in.txt", true},
      {"sub/in.txt", "sub//in.txt", true}, {"in.txt", "sub/../in.txt", true},
      {"in.txt", "sub/in.txt", false},   {"in.txt", "in.crd", false},
      {"in.crd", "in.crd", true},        {"in.crd", "./in.crd", true},   // one file not made yet
      {"in.crd", "out.crd", false},      {"in.txt", "in.txt/../x", false},
  };
  for (const auto& t : cases) EXPECT_EQ(t.same, sys.same_file(t.a, t.b)) << t.a << " and " << t.b;
}

TEST(memory_platform, a_spool_reads_back_what_was_written_from_the_start) {
  memory_platform sys;
  auto sp = sys.scratch().file;
  ASSERT_TRUE(sp);
  std::string want;
  // The lines come to 9890 bytes. In steps of 7 that is 1413 writes, the last of 6 bytes, so the
  // std::min keeps it from running past the end of `want`.
  for (int i = 0; i < 1000; ++i) want += "card " + std::to_string(i) + "\r\n";
  for (std::size_t at = 0; at < want.size(); at += 7)
    EXPECT_TRUE(sp->write(want.data() + at, std::min<std::size_t>(7, want.size() - at)).ok());
  // The second pass shows that reading uses nothing up and that rewind works from the end as well.
  // At 4096 bytes a read, each pass needs at least three reads that give bytes.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(sp->rewind().ok());
    std::string got(5000, '\0'), all;
    for (std::size_t n = 0; sp->read(got.data(), 4096, n).ok() && n > 0;) all.append(got.data(), n);
    EXPECT_EQ(want, all) << "pass " << pass;
  }
  EXPECT_TRUE(sys.files.empty()) << "a spool is no file";
}

// One conversion over `sys` of the directory file in.txt into out.crd.
int convert_on(platform& sys, std::string& out, std::size_t cap = card_data::default_cap) {
  std::ostringstream con;
  options opt;
  opt.operands = {"in.txt", "out.crd"};
  // `cap` limits the card data held in memory; 0 sends it to the spool.
  const int rc = convert_printing(opt, sys, con, {cap});
  // The console text is handed back whatever the status, replacing what `out` held.
  out = con.str();
  return rc;
}

std::string two_households() {
  return dirpage({cols({{0, "GREEN"}, {31, "Mark"}}), cols({{2, "12 Oak Street"}, {31, "Anne"}}),
                  cols({{2, "Springfield"}, {33, "Lucy"}}), sep,
                  cols({{0, "NASH"}, {31, "Paul"}}), cols({{2, "3 Elm Road"}, {33, "Tom"}}), sep});
}

TEST(memory_platform, converts_to_the_bytes_a_disk_gets) {
  scratch s;
  const std::string text = two_households();
  { std::ofstream(s / "in.txt", std::ios::binary) << text; }
  std::string disk_out;
  {
    std::ostringstream con;
    options opt;
    opt.operands = {s / "in.txt", s / "out.crd"};
    // The reference run, on the real disk with the default cap. Its console text and card file are
    // what both runs in memory must match.
    ASSERT_EQ(0, convert_printing(opt, native(), con));
    disk_out = con.str();
  }
  const std::string disk = read_file(s / "out.crd");
  ASSERT_FALSE(disk.empty());

  for (std::size_t cap : {card_data::default_cap, std::size_t(0)}) {
    SCOPED_TRACE(cap ? "card data in memory" : "card data spooled");
    memory_platform sys;
    sys.files = {{"in.txt", text}, {"out.crd", "an older card file"}};
    std::string out;
    EXPECT_EQ(0, convert_on(sys, out, cap));
    // The disk run was given full paths and this one bare names, so the text of a successful run
    // must not contain its operands.
    EXPECT_EQ(disk_out, out);
    EXPECT_EQ(disk, sys.files["out.crd"]);
    // The old card file is replaced and the spool leaves no entry, so the input and the output
    // remain.
    EXPECT_EQ(2u, sys.files.size());
  }
}

TEST(memory_platform, a_failed_run_leaves_the_old_card_file) {
  // Status 2 is for input the conversion rejects, 3 for a call that fails. The first row makes no
  // call fail, so its call::read goes unused.
  const struct { const char* why; std::string text; call fails; int status; } cases[] = {
      {"no separator",
       dirpage({cols({{0, "PIKE"}, {31, "Ann"}}), cols({{2, "1 Elm Road"}, {33, "Joy"}}), cols({{2, "Northtown"}})}),
       call::read, 2},
      {"a read fails", two_households(), call::read, 3},
      {"a write fails", two_households(), call::write, 3},
      {"the commit fails", two_households(), call::commit, 3},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    memory_platform sys;
    sys.files = {{"in.txt", t.text}, {"out.crd", "an older card file"}};
    // The wrapper passes its calls on to `sys`, which still owns the files, so the checks below
    // look there.
    failing_platform failing(sys);
    if (t.status == 3) failing.fail(t.fails, 1);
    std::string out;
    EXPECT_EQ(t.status, convert_on(failing, out));
    EXPECT_EQ("an older card file", sys.files["out.crd"]);
    // A half-made card file must not stay behind under another name either.
    EXPECT_EQ(2u, sys.files.size());
  }
}
}  // namespace
