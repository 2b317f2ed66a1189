// platform_win32_test.cpp - the Windows platform layer's own promises: how the
// card file is put in place or refused, names outside the ANSI code page,
// the same file under other names, the spool, and a pipe, which stands in for devices.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <cerrno>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/platform.h"

using namespace pewrol;

namespace fs = std::filesystem;

namespace {
// The bytes go through a char8_t string because a path built from plain char on Windows is decoded
// in the ANSI code page, which would spoil a name like Łódź. u8name() is the way back.
fs::path u8path(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
std::string u8name(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next step sees its full contents.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// bytes also fails when the file is missing.
std::string get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted (UTF-8).
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(u8name(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// The && chain keeps the order write, sync, commit, settle and stops at the first step that fails,
// so nothing is committed after a failed write or sync.
bool write_card_file(output& out, const std::string& bytes) {
  return out.write(bytes.data(), bytes.size()).ok() && out.sync().ok() && out.commit().ok() && out.settle().ok();
}

// The length 5 is passed because the literal holds a NUL: without it the string would end after
// the four bytes "MGC\1". The two contents differ in the fourth byte and in length, so a mixture
// of them equals neither.
const std::string old_cards = std::string("MGC\1\0", 5) + " the old card file";
const std::string new_cards = std::string("MGC\2\0", 5) + " the new card file, longer than the old one";

TEST(win32_create, replaces_an_existing_card_file_and_keeps_its_attributes) {
  scratch s;
  const fs::path crd = s.dir / "out.crd";
  put(crd, old_cards);
  ASSERT_TRUE(SetFileAttributesW(crd.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  auto out = native().create(u8name(crd)).file;
  ASSERT_TRUE(out);
  EXPECT_EQ(2u, listing(s.dir).size()) << "the new file is made beside the old one";
  EXPECT_EQ(old_cards, get(crd)) << "nothing changes before commit()";
  ASSERT_TRUE(write_card_file(*out, new_cards));
  // Destroying the output first means that the checks below also cover whatever its destructor
  // does to the folder.
  out.reset();

  EXPECT_EQ(new_cards, get(crd));
  // Only the hidden bit is tested. Windows sets the archive bit on newly made files by itself, so
  // finding that one would not show that attributes were carried over.
  EXPECT_TRUE(GetFileAttributesW(crd.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(std::vector<std::string>{"out.crd"}, listing(s.dir)) << "no new file or backup is left";
}

TEST(win32_create, a_card_file_not_committed_leaves_everything_as_it_was) {
  const struct {
    bool existing;
    bool sync;
    const char* why;
  } cases[] = {
      {true, false, "over an old card file, written only"},
      {true, true, "over an old card file, written and synced"},
      {false, true, "a new card file"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    scratch s;
    const fs::path crd = s.dir / "out.crd";
    if (t.existing) put(crd, old_cards);
    // For a new card file this listing is empty, so the comparison after the block catches both a
    // half-made out.crd and a leftover under some other name.
    const auto before = listing(s.dir);
    {
      auto out = native().create(u8name(crd)).file;
      ASSERT_TRUE(out);
      ASSERT_TRUE(out->write(new_cards.data(), new_cards.size()).ok());
      if (t.sync) {
        ASSERT_TRUE(out->sync().ok());
      }
    }  // destroyed without commit()
    EXPECT_EQ(before, listing(s.dir));
    if (t.existing) {
      EXPECT_EQ(old_cards, get(crd));
    }
  }
}

TEST(win32_create, refuses_what_cannot_take_a_card_file) {
  scratch s;
  put(s.dir / "locked.crd", old_cards);
  ASSERT_TRUE(SetFileAttributesW((s.dir / "locked.crd").c_str(), FILE_ATTRIBUTE_READONLY));
  put(s.dir / "in.txt", "a regular file");
  // Taken once both files exist, so that a refused create() which leaves something behind shows up
  // as a difference.
  const auto before = listing(s.dir);

  const struct {
    std::string name;
    const char* why;
  } cases[] = {
      {"locked.crd", "read-only attribute"},
      {"nofolder/out.crd", "missing folder"},
      {"in.txt/out.crd", "a regular file as the folder"},
      {"bad|name.crd", "a name Windows does not allow"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    const opened<output> out = native().create(u8name(s.dir / u8path(t.name)));
    // EXPECT rather than ASSERT lets the remaining cases run and the read-only attribute be
    // cleared at the end.
    EXPECT_FALSE(out.file);
    EXPECT_FALSE(out.why.reason().empty()) << "the system says why";
  }
  EXPECT_EQ(before, listing(s.dir));
  EXPECT_EQ(old_cards, get(s.dir / "locked.crd"));
  SetFileAttributesW((s.dir / "locked.crd").c_str(), FILE_ATTRIBUTE_NORMAL);  // so that scratch can remove it
}

TEST(win32_create, a_folder_named_as_the_card_file_is_never_replaced) {
  scratch s;
  fs::create_directory(s.dir / "out.crd");
  // The file inside shows that the folder was left with its contents, not removed and made again
  // under the same name.
  put(s.dir / "out.crd" / "keep.txt", "kept");
  const opened<output> out = native().create(u8name(s.dir / "out.crd"));
  EXPECT_FALSE(out.file) << "refused before any page is read";
  EXPECT_EQ(EISDIR, out.why.errno_value());
  EXPECT_EQ(std::vector<std::string>{"out.crd"}, listing(s.dir));
  EXPECT_EQ("kept", get(s.dir / "out.crd" / "keep.txt"));
}

TEST(win32_names, outside_the_ansi_code_page) {
  scratch s;
  const fs::path folder = s.dir / u8path("Gemeindebrief-Łódź");
  fs::create_directory(folder);
  // No single-byte ANSI code page holds both Ł and 名, so a conversion through one of them would
  // lose at least one of these names.
  const std::string dir = u8name(folder / u8path("Gemeindebrief-Łódź.txt"));
  const std::string crd = u8name(folder / u8path("名簿.crd"));
  put(u8path(dir), "directory text");

  auto in = native().open(dir).file;
  ASSERT_TRUE(in);
  char buf[64];
  std::size_t got = 0;
  EXPECT_TRUE(in->read(buf, sizeof buf, got).ok());
  EXPECT_EQ(14u, got);
  in.reset();

  for (const std::string& bytes : {old_cards, new_cards}) {  // made, then replaced
    auto out = native().create(crd).file;
    ASSERT_TRUE(out);
    ASSERT_TRUE(write_card_file(*out, bytes));
  }
  EXPECT_EQ(new_cards, get(u8path(crd)));
  // The order is that of the UTF-8 bytes compared as unsigned: G is 0x47 and 名 begins with 0xE5,
  // so the Polish name comes first.
  EXPECT_EQ((std::vector<std::string>{"Gemeindebrief-Łódź.txt", "名簿.crd"}), listing(folder));
  EXPECT_FALSE(native().same_file(dir, crd));
}

TEST(win32_same_file, under_other_names) {
  scratch s;
  put(s.dir / u8path("Gemeindebrief-Łódź.txt"), "directory text");
  put(s.dir / "other.txt", "another file");
  const std::string name = u8name(s.dir / u8path("Gemeindebrief-Łódź.txt"));

  std::wstring shortname(MAX_PATH, L'\0');
  // The result is 0 on failure, the length without the terminator on success, and the size needed
  // when the buffer is too small; hence the two checks before resize(). Where the volume keeps no
  // short names the long one comes back, and that case merely repeats the first.
  const DWORD n = GetShortPathNameW(u8path(name).c_str(), shortname.data(), MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
  shortname.resize(n);

  const struct {
    std::string other;
    bool same;
    const char* why;
  } cases[] = {
      {name, true, "the name itself"},
      {u8name(s.dir / u8path("GEMEINDEBRIEF-ŁÓDŹ.TXT")), true, "other letter case"},
      {u8name(fs::path(shortname)), true, "the short 8.3 name"},
      {u8name(s.dir / "." / u8path("Gemeindebrief-Łódź.txt")), true, "another path"},
      {u8name(s.dir / "other.txt"), false, "another file"},
      {u8name(s.dir / "missing.txt"), false, "a name of no file"},
  };
  // Two names of one file not made yet: the same name, in any letter case,
  // in the same folder.
  const std::string made_later = u8name(s.dir / u8path("Teil-Łódź.crd"));
  // Neither file exists here, so the answer has to come from folder and name, not from the
  // identity of an opened file.
  EXPECT_TRUE(native().same_file(made_later, u8name(s.dir / u8path("TEIL-ŁÓDŹ.CRD"))));
  EXPECT_TRUE(native().same_file(made_later, u8name(s.dir / "." / u8path("Teil-Łódź.crd"))));
  EXPECT_FALSE(native().same_file(made_later, u8name(s.dir / u8path("Teil-Łódź-2.crd"))));
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(t.same, native().same_file(name, t.other)) << t.other;
    // Asked in both orders, since the answer must not depend on which name is given first, also
    // when one of them names no file.
    EXPECT_EQ(t.same, native().same_file(t.other, name)) << t.other;
  }
}

// Points the temporary folder (TMP, which GetTempPathW reads first) at a
// folder of the test's for its lifetime.
class temp_folder {
public:
  // The environment belongs to the whole process, so the change reaches any code that asks for the
  // temporary folder while this object lives.
  explicit temp_folder(const fs::path& dir) {
    wchar_t buf[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"TMP", buf, MAX_PATH);
    // The comma puts both assignments under the if. For an unset TMP the call returns 0 and `had`
    // stays false.
    if (n > 0 && n < MAX_PATH) old = buf, had = true;
    SetEnvironmentVariableW(L"TMP", dir.c_str());
  }
  // A null value deletes the variable, which restores "unset" rather than leaving TMP set to an
  // empty string.
  ~temp_folder() { SetEnvironmentVariableW(L"TMP", had ? old.c_str() : nullptr); }

private:
  std::wstring old;
  bool had = false;
};

TEST(win32_scratch, in_the_temporary_folder_and_gone_when_closed) {
  scratch s;
  fs::create_directory(s.dir / "tmp");
  fs::create_directory(s.dir / "cwd");
  const auto here = fs::current_path();
  // An empty folder of its own as the current one makes a spool wrongly put there visible.
  fs::current_path(s.dir / "cwd");
  {
    // Declared before the spool, so destroyed after it: the spool is closed while TMP still points
    // here.
    temp_folder t(s.dir / "tmp");
    auto sp = native().scratch().file;
    ASSERT_TRUE(sp);
    EXPECT_EQ(1u, listing(s.dir / "tmp").size()) << "made in the temporary folder";
    EXPECT_TRUE(listing(s.dir / "cwd").empty()) << "never in the current folder";

    std::string data(200000, 'x');
    // 65536 leaves 16 when divided by 26, so full chunks of the read buffer start at different
    // letters (a, q, g) and a chunk lost, repeated or swapped breaks the pattern.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(sp->write(data.data(), data.size()).ok());
    ASSERT_TRUE(sp->rewind().ok());
    std::string back;
    char buf[65536];
    // A failed read ends the loop just as the end of the data does; the comparison below then
    // fails on the shorter string.
    for (std::size_t r = 0; sp->read(buf, sizeof buf, r).ok() && r > 0;) back.append(buf, r);
    EXPECT_EQ(data, back);
  }
  // Windows does not remove a folder that is a process's current one, so this has to come before
  // scratch cleans up.
  fs::current_path(here);
  EXPECT_TRUE(listing(s.dir / "tmp").empty()) << "the system removed it with its handle";
}

// A pipe stands in for every device: character devices take the same path.
// NUL is the machine's own null device (under wine the host's /dev/null), so
// no test names it as a card file.
TEST(win32_create, a_pipe_gets_the_cards_or_a_failed_write) {
  // The process id keeps two runs at the same time from meeting on one pipe name.
  const std::wstring wname = L"\\\\.\\pipe\\pewrol-test-" + std::to_wstring(GetCurrentProcessId());
  const std::string name(wname.begin(), wname.end());
  for (bool reader_stays : {true, false}) {
    SCOPED_TRACE(reader_stays ? "the reader reads" : "the reader is gone");
    // Inbound means that this end reads and the card writer writes. The 64 KiB buffer takes the 48
    // bytes of new_cards whole, so one thread can write first and read afterwards.
    HANDLE srv = CreateNamedPipeW(wname.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16,
                                  0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, srv);
    // Looking does not connect: the pipe's one instance is left for the cards.
    EXPECT_FALSE(native().same_file(name, "in.txt"));
    auto out = native().create(name).file;
    ASSERT_TRUE(out);
    if (!reader_stays) {
      CloseHandle(srv);
      EXPECT_FALSE(out->write(new_cards.data(), new_cards.size()).ok());
      continue;
    }
    // Nothing reads the pipe until this returns, so a step that waited for the reader to empty it
    // would hang the test.
    ASSERT_TRUE(write_card_file(*out, new_cards));
    // The writing end must be closed before the loop below: ReadFile fails once the pipe is
    // drained and broken, but would block for ever while a writer is still connected.
    out.reset();
    std::string got;
    char buf[256];
    for (DWORD r; ReadFile(srv, buf, sizeof buf, &r, nullptr) && r > 0;) got.append(buf, r);
    CloseHandle(srv);
    EXPECT_EQ(new_cards, got);
  }
}
}  // namespace
