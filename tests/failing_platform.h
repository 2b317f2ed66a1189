// failing_platform.h - a platform that fails chosen calls of another one.
//
// Every call of a kind is counted across all the objects the platform made;
// the k-th call of a kind given to fail() returns failure instead of going
// through. Without failures it only counts, which tells how many calls of each
// kind a run makes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

using namespace pewrol;

enum class call { create, write, sync, commit, settle, read, remove };

inline const char* call_name(call c) {
  switch (c) {
    case call::create: return "create";
    case call::write: return "write";
    case call::sync: return "sync";
    case call::commit: return "commit";
    case call::settle: return "settle";
    case call::read: return "read";
    case call::remove: return "remove";
  }
  return "?";
}

class failing_platform : public platform {
public:
  explicit failing_platform(platform& real) : inner(real) {}

  void fail(call c, int k) { plan.insert({c, k}); }
  std::map<call, int> count;  // calls made, by kind
  std::string failed;         // "kind on what" of the last call that was failed

  // True when this call is to fail; counts it either way.
  bool hit(call c, const char* on) {
    const int k = ++count[c];
    if (!plan.count({c, k})) return false;
    failed = std::string(call_name(c)) + " on " + on;
    return true;
  }

  std::unique_ptr<input> open(const std::string& name) override { return wrap(inner.open(name), "input"); }
  std::unique_ptr<input> standard_input() override { return wrap(inner.standard_input(), "input"); }
  std::unique_ptr<output> create(const std::string& name) override {
    if (hit(call::create, "output")) return nullptr;
    auto o = inner.create(name);
    if (!o) return nullptr;
    return std::make_unique<failing_output>(*this, std::move(o));
  }
  std::unique_ptr<spool> scratch() override {
    if (hit(call::create, "spool")) return nullptr;
    auto s = inner.scratch();
    if (!s) return nullptr;
    return std::make_unique<failing_spool>(*this, std::move(s));
  }
  bool same_file(const std::string& a, const std::string& b) override { return inner.same_file(a, b); }

  // Outputs whose removal was failed: kept alive, with their files, until the
  // platform goes, as a system would leave the file behind.
  std::vector<std::unique_ptr<output>> kept;

private:
  struct failing_input : input {
    failing_input(failing_platform& f, std::unique_ptr<input> i) : fp(f), in(std::move(i)) {}
    std::ptrdiff_t read(char* p, std::size_t n) override {
      return fp.hit(call::read, "input") ? -1 : in->read(p, n);
    }
    failing_platform& fp;
    std::unique_ptr<input> in;
  };
  struct failing_output : output {
    failing_output(failing_platform& f, std::unique_ptr<output> o) : fp(f), out(std::move(o)) {}
    ~failing_output() override {
      if (out) out->discard();
    }
    bool write(const void* p, std::size_t n) override { return !fp.hit(call::write, "output") && out->write(p, n); }
    bool sync() override { return !fp.hit(call::sync, "output") && out->sync(); }
    bool commit() override { return !fp.hit(call::commit, "output") && out->commit(); }
    bool settle() override { return !fp.hit(call::settle, "output") && out->settle(); }
    bool discard() override {
      if (!out) return true;
      if (fp.hit(call::remove, "output")) {
        fp.kept.push_back(std::move(out));
        return false;
      }
      return out->discard();
    }
    failing_platform& fp;
    std::unique_ptr<output> out;
  };
  struct failing_spool : spool {
    failing_spool(failing_platform& f, std::unique_ptr<spool> s) : fp(f), sp(std::move(s)) {}
    bool write(const void* p, std::size_t n) override { return !fp.hit(call::write, "spool") && sp->write(p, n); }
    bool rewind() override { return !fp.hit(call::read, "spool") && sp->rewind(); }
    std::ptrdiff_t read(char* p, std::size_t n) override { return fp.hit(call::read, "spool") ? -1 : sp->read(p, n); }
    failing_platform& fp;
    std::unique_ptr<spool> sp;
  };

  std::unique_ptr<input> wrap(std::unique_ptr<input> i, const char*) {
    if (!i) return nullptr;
    return std::make_unique<failing_input>(*this, std::move(i));
  }

  platform& inner;
  std::set<std::pair<call, int>> plan;
};
