// zip_test.cpp - the ZIP archive of stored files: its CRC-32, its bytes
// field by field, the limits of its 32-bit form, and archives read back by
// unzip and Python's zipfile.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "export/zip.h"

using namespace pewrol;

namespace {

// A sink that keeps nothing but the count of its bytes.
struct counting_sink final : byte_sink {
  std::uint64_t bytes = 0;
  void write(std::string_view b) override { bytes += b.size(); }
};

std::string archive_of(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out;
  string_sink sink(out);
  zip_writer zip(sink);
  for (const auto& [name, bytes] : files) EXPECT_TRUE(zip.add(name, bytes)) << name;
  EXPECT_TRUE(zip.finish());
  EXPECT_EQ(out.size(), zip.size());
  return out;
}

TEST(crc32, known_values) {
  const struct {
    std::string bytes;
    std::uint32_t crc;
  } cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},  // the check value of CRC-32/ISO-HDLC, ZIP's
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
      {std::string(32, '\0'), 0x190A55AD},
      {std::string(32, '\xFF'), 0xFF6CAB0B},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.bytes);
    EXPECT_EQ(t.crc, crc32_plain(0, t.bytes));
    EXPECT_EQ(t.crc, crc32_fast(0, t.bytes));
  }
}

TEST(crc32, fast_agrees_with_plain_at_every_length_alignment_and_split) {
  std::string bytes(4096 + 64, '\0');
  std::uint32_t state = 2463534242u;  // xorshift: the same bytes on every run
  for (char& b : bytes) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    b = static_cast<char>(state);
  }
  const std::string_view all(bytes);
  for (std::size_t at = 0; at < 8; ++at)
    for (std::size_t n = 0; n <= 80; ++n) {
      const auto piece = all.substr(at, n);
      ASSERT_EQ(crc32_plain(0, piece), crc32_fast(0, piece)) << "at " << at << ", " << n << " bytes";
    }
  // A CRC continued over pieces is the CRC of the whole.
  const std::uint32_t whole = crc32_plain(0, all);
  EXPECT_EQ(whole, crc32_fast(0, all));
  for (const std::size_t split : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{1000}}) {
    EXPECT_EQ(whole, crc32_fast(crc32_fast(0, all.substr(0, split)), all.substr(split)));
    EXPECT_EQ(whole, crc32_plain(crc32_plain(0, all.substr(0, split)), all.substr(split)));
  }
}

TEST(zip, bytes_of_one_file) {
  const std::string got = archive_of({{"a.txt", "hi"}});
  const unsigned char want[] = {
      0x50, 0x4B, 0x03, 0x04,  // local header
      10, 0,                   // version needed: 1.0
      0, 0,                    // flags: none
      0, 0,                    // method: stored
      0, 0,                    // time 00:00:00
      0x21, 0,                 // date 1980-01-01
      0xAC, 0x2A, 0x93, 0xD8,  // CRC-32 of "hi"
      2, 0, 0, 0,              // size as stored
      2, 0, 0, 0,              // size
      5, 0,                    // name length
      0, 0,                    // no extra field
      'a', '.', 't', 'x', 't', 'h', 'i',
      0x50, 0x4B, 0x01, 0x02,  // central directory record
      20, 3,                   // made by version 2.0 on Unix
      10, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0xAC, 0x2A, 0x93, 0xD8, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0,  // as above
      0, 0,                    // no comment
      0, 0,                    // disk 0
      0, 0,                    // no internal attributes
      0, 0, 0xA4, 0x81,        // external: a regular file, rw-r--r--
      0, 0, 0, 0,              // its local header at 0
      'a', '.', 't', 'x', 't',
      0x50, 0x4B, 0x05, 0x06,  // end record
      0, 0, 0, 0,              // this disk, the directory's disk
      1, 0, 1, 0,              // one record here, one in all
      51, 0, 0, 0,             // the directory's size
      37, 0, 0, 0,             // and where it begins
      0, 0,                    // no comment
  };
  ASSERT_EQ(sizeof want, got.size());
  EXPECT_EQ(0, std::memcmp(want, got.data(), sizeof want));
}

TEST(zip, same_archive_from_pieces_and_a_name_beyond_ascii_flagged) {
  std::string joined, pieced;
  string_sink a(joined), b(pieced);
  zip_writer one(a), two(b);
  const std::string_view pieces[] = {"<?xml?>", "", "<rows>", "</rows>"};
  ASSERT_TRUE(one.add("x/\xC3\xA9t\xC3\xA9.xml", "<?xml?><rows></rows>"));
  ASSERT_TRUE(two.add("x/\xC3\xA9t\xC3\xA9.xml", pieces));
  ASSERT_TRUE(one.finish() && two.finish());
  EXPECT_EQ(joined, pieced);
  EXPECT_EQ(0x0800, static_cast<unsigned char>(joined[6]) | static_cast<unsigned char>(joined[7]) << 8);
}

TEST(zip, refusals_write_nothing_and_are_final) {
  const struct {
    const char* why;
    std::vector<std::string> names;  // added in turn; the last is refused
    zip_writer::failure failure;
  } cases[] = {
      {"an empty name", {""}, zip_writer::failure::bad_name},
      {"a name twice", {"a", "b", "a"}, zip_writer::failure::bad_name},
      {"a name longer than its 16-bit length", {std::string(65536, 'n')}, zip_writer::failure::bad_name},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.why);
    std::string out;
    string_sink sink(out);
    zip_writer zip(sink);
    for (std::size_t i = 0; i + 1 < t.names.size(); ++i) ASSERT_TRUE(zip.add(t.names[i], "x"));
    const std::size_t before = out.size();
    EXPECT_FALSE(zip.add(t.names.back(), "x"));
    EXPECT_EQ(t.failure, zip.why());
    EXPECT_EQ(before, out.size());
    EXPECT_FALSE(zip.add("fine", "x"));
    EXPECT_FALSE(zip.finish());
    EXPECT_EQ(before, out.size());
    EXPECT_EQ(t.failure, zip.why());
  }
  std::string out;
  string_sink sink(out);
  zip_writer zip(sink);
  ASSERT_TRUE(zip.finish());
  EXPECT_FALSE(zip.add("late", "x"));
  EXPECT_EQ(zip_writer::failure::finished, zip.why());
  EXPECT_FALSE(zip.finish());
}

TEST(zip, an_archive_is_taken_up_to_its_limit_and_not_a_byte_past) {
  // One file of 10 bytes named "f": 31 + 10 + 47 + 22 = 110 bytes in all.
  for (const std::uint64_t limit : {110u, 109u}) {
    SCOPED_TRACE(limit);
    std::string out;
    string_sink sink(out);
    zip_writer zip(sink, limit);
    const bool taken = zip.add("f", "0123456789");
    EXPECT_EQ(limit == 110, taken);
    EXPECT_EQ(limit == 110, zip.finish());
    EXPECT_EQ(limit == 110 ? 110u : 0u, out.size());
    if (limit != 110) {
      EXPECT_EQ(zip_writer::failure::too_large, zip.why());
    }
  }
  // Past 4 GiB by its real limit, counted before a byte is read or written.
  const std::string mib(std::size_t{1} << 20, 'x');
  const std::vector<std::string_view> pieces(4096, mib);  // 4 GiB
  counting_sink sink;
  zip_writer zip(sink);
  EXPECT_FALSE(zip.add("big", pieces));
  EXPECT_EQ(zip_writer::failure::too_large, zip.why());
  EXPECT_EQ(0u, sink.bytes);
}

TEST(zip, the_limit_of_65535_files) {
  counting_sink sink;
  zip_writer zip(sink);
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(zip.add(std::to_string(i), "")) << i;
  EXPECT_FALSE(zip.add("one more", ""));
  EXPECT_EQ(zip_writer::failure::too_many_files, zip.why());
}

// Readers of other hands: unzip tests the archive and lists it, Python's
// zipfile reads back each file.
#ifndef _WIN32
TEST(zip, read_back_by_unzip_and_zipfile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zip_test." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string big;
  for (int i = 0; big.size() < 300000; ++i) big += "line " + std::to_string(i) + "\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"[Content_Types].xml", "<Types/>"}, {"empty", ""}, {"dir/big.txt", big}, {"dir/\xC3\xA9t\xC3\xA9.txt", std::string("\x00\xFF\r\n", 4)}};
  const std::string archive = archive_of(files);
  const auto name = dir / "t.zip";
  std::ofstream(name, std::ios::binary) << archive;

  const std::string quoted = "'" + name.string() + "'";
  EXPECT_EQ(0, std::system(("unzip -tq " + quoted + " >/dev/null").c_str())) << "unzip -t";
  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n";
  script += "names = [i.filename for i in z.infolist()]\nprint(ascii(names))\n";
  script += "assert all(i.date_time == (1980, 1, 1, 0, 0, 0) and i.compress_type == 0 for i in z.infolist())\n";
  script += "sys.stdout.buffer.write(b''.join(z.read(n) for n in names))\n";
  std::ofstream(dir / "read.py") << script;
  const std::string command = "/usr/bin/python3 '" + (dir / "read.py").string() + "' " + quoted + " > '" +
                              (dir / "out").string() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::ifstream in(dir / "out", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string want = "['[Content_Types].xml', 'empty', 'dir/big.txt', 'dir/\\xe9t\\xe9.txt']\n";
  for (const auto& f : files) want += f.second;
  EXPECT_EQ(want, got);
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
