// platform/ - the seam to the operating system, and the values every folder above it shares.
//
// memory.cpp - the platform with its files in a map: the web page's
// file system, and a stand-in for tests.
//
// Names are paths with '/' between folders. A folder exists when a file lies
// under it (the current folder and "/" always do); "a/./b", "a//b" and
// "a/x/../b" name the same file as "a/b". There are no links and no devices,
// so a card file is always made new and takes its name's place whole at
// commit().
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/memory.h"

namespace pewrol {

namespace {
using file_map = std::map<std::string, std::string>;

// The name with "." and empty parts dropped and ".." taken back.
std::string normal(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t j = std::min(name.find('/', i), name.size());
    std::string part = name.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (name.front() != '/') parts.push_back(part);  // above "/" is "/"
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string r = !name.empty() && name.front() == '/' ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) r += (k ? "/" : "") + parts[k];
  return r;
}

// The file the name leads to, or end().
file_map::iterator find(file_map& files, const std::string& name) {
  auto it = files.find(name);
  if (it != files.end()) return it;
  const std::string n = normal(name);
  return std::find_if(files.begin(), files.end(), [&](const auto& f) { return normal(f.first) == n; });
}

// True when a file lies under the folder `n` (a normalised name).
bool is_folder(const file_map& files, const std::string& n) {
  if (n.empty() || n == "/") return true;
  const std::string prefix = n + "/";
  return std::any_of(files.begin(), files.end(),
                     [&](const auto& f) { return normal(f.first).starts_with(prefix); });
}

// Reads a file of the map; reads fail once the file is gone from it.
class memory_input : public input {
public:
  memory_input(file_map& f, std::string n) : files(f), name(std::move(n)) {}
  status read(char* p, std::size_t n, std::size_t& got) override {
    got = 0;
    auto it = files.find(name);
    if (it == files.end()) return status::from_errno(ENOENT);
    const std::string& s = it->second;
    if (pos >= s.size()) return {};
    got = std::min(n, s.size() - pos);
    std::memcpy(p, s.data() + pos, got);
    pos += got;
    return {};
  }
  std::uint64_t size() const override {
    auto it = files.find(name);
    return it == files.end() ? 0 : it->second.size();
  }

private:
  file_map& files;
  std::string name;  // the key in files
  std::size_t pos = 0;
};

// A folder opens, as on a disk, but cannot be read.
class folder_input : public input {
public:
  status read(char*, std::size_t, std::size_t& got) override {
    got = 0;
    return status::from_errno(EISDIR);
  }
};

// Standard output: what is written is there at once.
class memory_stdout : public output {
public:
  explicit memory_stdout(std::string& s) : out(s) {}
  status write(const void* p, std::size_t n) override {
    out.append(static_cast<const char*>(p), n);
    return {};
  }
  status sync() override { return {}; }
  status commit() override { return {}; }
  status settle() override { return {}; }
  status discard() override { return {}; }

private:
  std::string& out;
};

// Collects the new card file; commit() puts it under its name in one step.
class memory_output : public output {
public:
  memory_output(file_map& f, std::string n) : files(f), name(std::move(n)) {}
  status write(const void* p, std::size_t n) override {
    if (done) return status::from_errno(EBADF);
    data.append(static_cast<const char*>(p), n);
    return {};
  }
  status sync() override { return done ? status::from_errno(EBADF) : status(); }
  status commit() override {
    if (done) return status::from_errno(EBADF);
    files[name] = std::move(data);
    done = true;
    return {};
  }
  status settle() override { return {}; }
  status discard() override {
    if (!done) {
      data.clear();
      data.shrink_to_fit();
      done = true;
    }
    return {};
  }
  bool replaces_at_commit() const override { return true; }
  // A card file of tens of megabytes grown step by step would hold its old
  // copy and its new one at each step, and keep the last step's spare room.
  void expect(std::uint64_t n) override {
    if (done || n > data.max_size()) return;
    try {
      data.reserve(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      // it grows as it is written, while memory lasts
    }
  }

private:
  file_map& files;
  std::string name;  // the key it is committed under
  std::string data;
  bool done = false;  // committed or discarded
};

class memory_spool : public spool {
public:
  status write(const void* p, std::size_t n) override {
    data.append(static_cast<const char*>(p), n);
    return {};
  }
  status rewind() override {
    pos = 0;
    return {};
  }
  status read(char* p, std::size_t n, std::size_t& got) override {
    got = std::min(n, data.size() - pos);
    std::memcpy(p, data.data() + pos, got);
    pos += got;
    return {};
  }

private:
  std::string data;
  std::size_t pos = 0;
};
}  // namespace

opened<input> memory_platform::open(const std::string& name) {
  auto it = find(files, name);
  if (it != files.end()) return {std::make_unique<memory_input>(files, it->first), {}};
  if (!name.empty() && is_folder(files, normal(name))) return {std::make_unique<folder_input>(), {}};
  return {nullptr, status::from_errno(ENOENT)};
}

opened<input> memory_platform::standard_input() {
  if (files.find("-") == files.end()) return {nullptr, status::from_errno(EBADF)};
  return {std::make_unique<memory_input>(files, "-"), {}};
}

opened<output> memory_platform::create(const std::string& name) {
  if (name.empty()) return {nullptr, status::from_errno(ENOENT)};
  auto it = find(files, name);
  if (it != files.end()) return {std::make_unique<memory_output>(files, it->first), {}};
  const std::string n = normal(name);
  if (name.back() == '/' || is_folder(files, n)) return {nullptr, status::from_errno(EISDIR)};
  // The folder it goes in must exist: have a file in it.
  const std::size_t cut = n.rfind('/');
  const std::string folder = cut == std::string::npos ? "" : cut == 0 ? "/" : n.substr(0, cut);
  if (!is_folder(files, folder)) return {nullptr, status::from_errno(ENOENT)};
  return {std::make_unique<memory_output>(files, n), {}};
}

opened<output> memory_platform::standard_output() { return {std::make_unique<memory_stdout>(standard_out), {}}; }

opened<spool> memory_platform::scratch() { return {std::make_unique<memory_spool>(), {}}; }

std::string memory_platform::identity(const std::string& name) {
  if (name.empty()) return {};
  auto it = find(files, name);
  std::string key(1, it != files.end() ? 'f' : is_folder(files, normal(name)) ? 'd' : 'n');  // a folder, or a file not made yet
  return key.append(normal(it != files.end() ? it->first : name));
}

bool memory_platform::exists(const std::string& name) {
  return find(files, name) != files.end() || (!name.empty() && is_folder(files, normal(name)));
}

}  // namespace pewrol
