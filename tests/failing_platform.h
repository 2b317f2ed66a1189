// failing_platform.h - a platform that fails chosen calls of another one.
//
// Every call of a kind is counted across all the objects the platform made;
// the k-th call of a kind given to fail() returns failure instead of going
// through. Without failures it only counts, which tells how many calls of each
// kind a run makes.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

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

  // True when this call is to fail; counts it either way. An export's
  // writes come from its writing thread: the calls are counted under a lock.
  bool hit(call c, const char* on) {
    const std::lock_guard<std::mutex> lock(counting);
    const int k = ++count[c];
    if (!plan.count({c, k})) return false;
    failed = std::string(call_name(c)) + " on " + on;
    return true;
  }

  opened<input> open(const std::string& name) override { return wrap(inner.open(name)); }
  opened<input> standard_input() override { return wrap(inner.standard_input()); }
  opened<output> create(const std::string& name) override {
    if (hit(call::create, "output")) return {nullptr, injected()};
    opened<output> o = inner.create(name);
    if (!o.file) return o;
    return {std::make_unique<failing_output>(*this, std::move(o.file)), {}};
  }
  opened<spool> scratch() override {
    if (hit(call::create, "spool")) return {nullptr, injected()};
    opened<spool> s = inner.scratch();
    if (!s.file) return s;
    return {std::make_unique<failing_spool>(*this, std::move(s.file)), {}};
  }
  opened<output> standard_output() override {
    opened<output> o = inner.standard_output();
    if (!o.file) return o;
    return {std::make_unique<failing_output>(*this, std::move(o.file)), {}};
  }
  std::string identity(const std::string& name) override { return inner.identity(name); }
  bool exists(const std::string& name) override { return inner.exists(name); }
  void* bulk(std::size_t n) override { return inner.bulk(n); }
  void unbulk(void* p, std::size_t n) noexcept override { inner.unbulk(p, n); }

  // What a failed call reports: the system's failure of an input or output.
  static status injected() { return status::from_errno(EIO); }

  // Outputs whose removal was failed: kept alive, with their files, until the
  // platform goes, as a system would leave the file behind.
  std::vector<std::unique_ptr<output>> kept;

private:
  struct failing_input : input {
    failing_input(failing_platform& f, std::unique_ptr<input> i) : fp(f), in(std::move(i)) {}
    status read(char* p, std::size_t n, std::size_t& got) override {
      got = 0;
      return fp.hit(call::read, "input") ? injected() : in->read(p, n, got);
    }
    failing_platform& fp;
    std::unique_ptr<input> in;
  };
  struct failing_output : output {
    failing_output(failing_platform& f, std::unique_ptr<output> o) : fp(f), out(std::move(o)) {}
    ~failing_output() override {
      if (out) out->discard();
    }
    status write(const void* p, std::size_t n) override {
      return fp.hit(call::write, "output") ? injected() : out->write(p, n);
    }
    status sync() override { return fp.hit(call::sync, "output") ? injected() : out->sync(); }
    status commit() override { return fp.hit(call::commit, "output") ? injected() : out->commit(); }
    status settle() override { return fp.hit(call::settle, "output") ? injected() : out->settle(); }
    status discard() override {
      if (!out) return {};
      if (fp.hit(call::remove, "output")) {
        fp.kept.push_back(std::move(out));
        return injected();
      }
      return out->discard();
    }
    bool replaces_at_commit() const override { return out && out->replaces_at_commit(); }
    void make_room(std::uint64_t n) override {
      if (out) out->make_room(n);
    }
    failing_platform& fp;
    std::unique_ptr<output> out;
  };
  struct failing_spool : spool {
    failing_spool(failing_platform& f, std::unique_ptr<spool> s) : fp(f), sp(std::move(s)) {}
    status write(const void* p, std::size_t n) override {
      return fp.hit(call::write, "spool") ? injected() : sp->write(p, n);
    }
    status rewind() override { return fp.hit(call::read, "spool") ? injected() : sp->rewind(); }
    status read(char* p, std::size_t n, std::size_t& got) override {
      got = 0;
      return fp.hit(call::read, "spool") ? injected() : sp->read(p, n, got);
    }
    failing_platform& fp;
    std::unique_ptr<spool> sp;
  };

  opened<input> wrap(opened<input> i) {
    if (!i.file) return i;
    return {std::make_unique<failing_input>(*this, std::move(i.file)), {}};
  }

  platform& inner;
  std::set<std::pair<call, int>> plan;
  std::mutex counting;
};
