// docs_test.cpp - the README, the man page and --help tell the same exit
// statuses, and the README's messages are the man page's and the Windows
// README's, each with the same status; the man page names the program's
// version.
//
//   docs_test MANDOC README MANPAGE PEWROL WINDOWS-README
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cardcheck.h"
#include "cli/messages.h"

using namespace pewrol;

namespace {
std::string mandoc, readme, manpage, program, windows_readme;

// The whole output of a command.
std::string output_of(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Blanks run together into one, none at either end.
std::string squeezed(const std::string& s) {
  std::istringstream in(s);
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The man page as text, bold and underline taken out, one line a paragraph.
std::vector<std::string> man_lines() {
  const std::string typeset = output_of("'" + mandoc + "' -Tascii -Owidth=1000 '" + manpage + "'");
  std::string plain;
  for (std::size_t i = 0; i < typeset.size(); ++i)
    if (i + 1 < typeset.size() && typeset[i + 1] == '\b')
      ++i;  // "X\bX" is bold X, "_\bX" underlined X: the second one stays
    else
      plain += typeset[i];
  return lines_of(plain);
}

// The man page's sections: section name -> its lines.
std::map<std::string, std::vector<std::string>> man_sections() {
  std::map<std::string, std::vector<std::string>> sec;
  std::string name;
  for (const auto& l : man_lines()) {
    if (!l.empty() && l[0] != ' ')
      name = l;
    else
      sec[name].push_back(squeezed(l));
  }
  return sec;
}

// The rows of the README table under `heading`: their cells, squeezed, without
// backticks, or with them when `ticks`.
std::vector<std::vector<std::string>> readme_table(const std::string& heading, bool ticks = false) {
  std::vector<std::vector<std::string>> rows;
  bool in = false;
  int seen = 0;
  for (const auto& l : lines_of(read_file(readme))) {
    if (l.rfind("## ", 0) == 0) in = l == "## " + heading;
    if (!in || l.rfind("|", 0) != 0 || ++seen <= 2) continue;  // the header row and its rule
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < l.size(); ++i) {
      if (l[i] == '|' && l[i - 1] != '\\') {
        cells.push_back(squeezed(cell));
        cell.clear();
      } else if (ticks || l[i] != '`') {
        cell += l[i];
      }
    }
    rows.push_back(cells);
  }
  return rows;
}

TEST(docs, exit_statuses_agree) {
  const auto statuses = readme_table("Exit status");
  ASSERT_EQ(4u, statuses.size());
  const auto man = man_sections()["EXIT STATUS"];
  const auto help = lines_of(output_of("'" + program + "' --help"));
  for (const auto& row : statuses) {
    ASSERT_EQ(2u, row.size());
    const std::string line = row[0] + " " + row[1];
    EXPECT_NE(man.end(), std::find(man.begin(), man.end(), line)) << "man page: " << line;
    bool in_help = false;
    for (const auto& h : help) in_help |= squeezed(h) == line;
    EXPECT_TRUE(in_help) << "--help: " << line;
  }
}

TEST(docs, messages_agree) {
  const auto messages = readme_table("Messages");
  ASSERT_GT(messages.size(), 10u);
  const auto man = man_sections()["DIAGNOSTICS"];
  for (const auto& row : messages) {
    ASSERT_EQ(3u, row.size());
    const std::string& message = row[0];
    const std::string& status = row[1];
    SCOPED_TRACE(message);
    // An item's text follows its message on the next line, or on the same
    // one when the message is short.
    std::string text;
    auto it = std::find_if(man.begin(), man.end(), [&](const std::string& l) {
      return l == message || l.rfind(message + " Status ", 0) == 0;
    });
    ASSERT_NE(man.end(), it) << "not among the man page's messages";
    if (*it != message)
      text = it->substr(message.size() + 1);
    else if (++it != man.end())
      text = *it;
    // It begins "Status N." when the message ends the run.
    if (status == "-")
      EXPECT_NE(0u, text.rfind("Status ", 0)) << text;
    else
      EXPECT_EQ(0u, text.rfind("Status " + status + ".", 0)) << text;
  }
}
// Every message the program prints is in the README's table of messages and
// among the man page's, as they name it: its first line, with the words its
// marks stand for.
TEST(docs, every_message_is_documented) {
  std::vector<std::string> readme_cells;
  for (const auto& row : readme_table("Messages"))
    if (!row.empty()) readme_cells.push_back(row[0]);
  const auto man = man_sections()["DIAGNOSTICS"];
  std::vector<std::string_view> texts;
  for (const note_message& m : note_messages()) texts.push_back(m.text);
  for (const front_message& m : front_messages()) texts.push_back(m.text);
  for (const std::string_view text : texts) {
    const std::string doc = squeezed(name_of(text));
    SCOPED_TRACE(doc);
    ASSERT_FALSE(doc.empty());
    EXPECT_TRUE(std::any_of(readme_cells.begin(), readme_cells.end(),
                            [&](const std::string& c) { return c.find(doc) != std::string::npos; }))
        << "not in the README's table of messages";
    EXPECT_TRUE(std::any_of(man.begin(), man.end(), [&](const std::string& l) { return l.find(doc) != std::string::npos; }))
        << "not among the man page's messages";
  }
}

TEST(docs, message_tables_follow_their_names) {
  const auto notes = note_messages();
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(i, static_cast<std::size_t>(notes[i].id)) << notes[i].text;
  const auto own = front_messages();
  for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(i, static_cast<std::size_t>(own[i].id)) << own[i].text;
}

// The header and footer lines name pewrol and the version it prints, not the
// system the page is read on.
TEST(docs, manpage_names_the_program_and_its_version) {
  const auto banner = lines_of(output_of("'" + program + "' --version"));
  ASSERT_FALSE(banner.empty());
  std::istringstream words(banner[0]);
  std::string name, version;
  words >> name >> version;
  ASSERT_EQ("PEWROL", name);
  std::vector<std::string> page;
  for (const auto& l : man_lines())
    if (!squeezed(l).empty()) page.push_back(squeezed(l));
  ASSERT_GE(page.size(), 2u);
  EXPECT_EQ("PEWROL(1) General Commands Manual PEWROL(1)", page.front());
  EXPECT_EQ(0u, page.back().rfind("pewrol " + version + " ", 0)) << page.back();
  EXPECT_EQ(std::string::npos, page.back().find("BSD")) << page.back();
}

// The Windows README's messages: each at two blanks' indent (a long one goes
// on at four), its text below at six; message -> its text, squeezed.
std::map<std::string, std::string> windows_messages(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> items;
  std::string current;
  bool explained = false;  // the current message's text has begun
  bool in = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1].find_first_not_of('-') == std::string::npos)
      in = l == "Messages";  // a heading, underlined
    if (!in) continue;
    const std::size_t indent = l.find_first_not_of(' ');
    if (indent == 6 && !current.empty()) {
      items[current] += (items[current].empty() ? "" : " ") + squeezed(l);
      explained = true;
    } else if (indent == 4 && !current.empty() && !explained) {
      current += " " + squeezed(l);
    } else if (indent == 2) {
      current = squeezed(l);
      explained = false;
    }
  }
  return items;
}

// The Windows README (its source, whose lines marked @PAGE@ are those about
// the page) explains every message of the README, with the same status, and
// no other; it is plain ASCII in lines of at most 78 characters, as any
// Notepad shows it.
TEST(docs, windows_readme_explains_every_message) {
  std::vector<std::string> lines;
  for (auto l : lines_of(read_file(windows_readme))) {
    if (l.rfind("@PAGE@", 0) == 0) l.erase(0, 6);
    SCOPED_TRACE(l);
    EXPECT_LE(l.size(), 78u);
    for (const unsigned char c : l) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c);
    lines.push_back(l);
  }
  const auto items = windows_messages(lines);
  ASSERT_GT(items.size(), 10u);
  std::map<std::string, bool> in_readme;
  for (const auto& row : readme_table("Messages", true)) {
    ASSERT_EQ(3u, row.size());
    // The message is the cell's first piece in backticks.
    const auto open = row[0].find('`'), close = row[0].find('`', open + 1);
    ASSERT_NE(std::string::npos, close) << row[0];
    const std::string shown = squeezed(row[0].substr(open + 1, close - open - 1));
    const std::string& status = row[1];
    SCOPED_TRACE(shown);
    in_readme[shown] = true;
    const auto it = items.find(shown);
    ASSERT_TRUE(it != items.end()) << "not among the Windows README's messages";
    if (status == "-")
      EXPECT_NE(0u, it->second.rfind("Status ", 0)) << it->second;
    else
      EXPECT_EQ(0u, it->second.rfind("Status " + status + ".", 0)) << it->second;
  }
  for (const auto& [shown, text] : items) EXPECT_TRUE(in_readme[shown]) << "not in the README: " << shown;
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: docs_test MANDOC README MANPAGE PEWROL WINDOWS-README\n");
    return 2;
  }
  mandoc = argv[1];
  readme = argv[2];
  manpage = argv[3];
  program = argv[4];
  windows_readme = argv[5];
  return RUN_ALL_TESTS();
}
