// A run of the program is the same whatever ran before it in the process: every writable
// global of the program is registered to be put back at start, and a run after one ended in
// any scene, or cut short by a fault of the machine, gives the fresh run's trace.
#include "machine/restart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/timeline.h"
#include "main/program.h"
#include "pc/computer.h"
#include "pc/machine.h"
#include "support/fixture.h"

namespace vqtest {
namespace {

std::string base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

struct DataSymbol {
  std::string object;  // the archive member, such as "voxel.cpp.o"
  std::string name;    // demangled
  std::string section;
};

// The symbols of the program's library that lie in writable data (not the relocated
// constants, which are read-only once loaded).
std::vector<DataSymbol> writable_data_symbols() {
  const std::string cmd = std::string(VQ_NM) + " -C --defined-only -f sysv " + VQ_PROGRAM_LIB;
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr) << cmd;
  std::vector<DataSymbol> out;
  if (!p) return out;
  std::string object;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) {
    const std::string line = buf;
    if (line.rfind("Symbols from ", 0) == 0) {
      const size_t open = line.find('['), close = line.rfind(']');
      if (open != std::string::npos && close != std::string::npos)
        object = line.substr(open + 1, close - open - 1);
      continue;
    }
    std::vector<std::string> field;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '|');) field.push_back(f);
    if (field.size() < 7) continue;
    auto trim = [](std::string s) {
      while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
      while (!s.empty() && s.front() == ' ') s.erase(0, 1);
      return s;
    };
    const std::string section = trim(field[6]);
    const bool writable = section.rfind(".data", 0) == 0 || section.rfind(".bss", 0) == 0 ||
                          section.rfind(".tdata", 0) == 0 || section.rfind(".tbss", 0) == 0;
    if (writable && section.rfind(".data.rel.ro", 0) != 0)
      out.push_back({object, trim(field[0]), section});
  }
  EXPECT_EQ(pclose(p), 0) << cmd;
  return out;
}

TEST(ProgramState, EveryWritableGlobalOfTheProgramIsPutBackAtStart) {
  std::set<std::pair<std::string, std::string>> registered;  // file, variable
  for (const auto& v : vq::restart::Group::all())
    registered.insert({base_name(v.file), std::string(v.name)});

  std::vector<std::string> missing;
  size_t seen = 0;
  for (const DataSymbol& s : writable_data_symbols()) {
    // The compiler's own (the exception personality's address), the sanitizer's (its marks
    // of the globals' definitions) and the registry's.
    if (s.name.rfind("DW.ref.", 0) == 0 || s.name.rfind("__odr_asan.", 0) == 0 ||
        s.name.rfind("vq::restart::", 0) == 0)
      continue;
    const size_t colons = s.name.rfind("::");
    const std::string var = colons == std::string::npos ? s.name : s.name.substr(colons + 2);
    if (var.rfind("vq_restart_", 0) == 0) continue;
    ++seen;
    std::string file = s.object;
    if (file.size() > 2 && file.compare(file.size() - 2, 2, ".o") == 0)
      file.resize(file.size() - 2);
    // A function's static or a thread's variable cannot be registered: it must not exist.
    if (s.name.rfind("guard variable for ", 0) == 0 || s.section.rfind(".t", 0) == 0 ||
        !registered.count({file, var}))
      missing.push_back(s.object + ": " + s.name + " (" + s.section + ")");
  }
  EXPECT_GT(seen, 100u) << "the program's globals were not found in " << VQ_PROGRAM_LIB;
  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << "writable globals no VQ_RESTARTS names where they are defined:"
                               << list;
}

struct Trace {
  std::vector<std::string> lines;
  uint64_t ended_ns = 0;  // machine time when the run was told to end
};

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> v;
  std::stringstream ss(read_file(path));
  for (std::string l; std::getline(ss, l);) v.push_back(l);
  return v;
}

uint64_t time_of(const std::string& line) {
  return std::stoull(line.substr(line.find(':') + 1));
}

// The show with its song on the default machine, ended at the first retrace at or after
// song time `until` (units).
Trace run_until(int64_t until, const TempDir& dir, int n) {
  struct Sinks : pc::HostSinks {
    pc::Computer* c = nullptr;
    int64_t until = 0;
    uint64_t ended_ns = 0;
    void retrace() override {
      if (!ended_ns && c->song_units().value_or(-1) >= until) {
        ended_ns = c->now_ns();
        c->request_end();
      }
    }
    void text(std::string_view) override {}
  } sinks;
  sinks.until = until;
  const std::string path = dir.file("run" + std::to_string(n) + ".jsonl");
  {
    pc::Computer c(virtual_config(), sinks);
    sinks.c = &c;
    EXPECT_TRUE(c.trace_to(path));
    EXPECT_EQ(c.run(vq::run_program, {"-GUS"}).status, 0);
    EXPECT_TRUE(c.finish_trace());
  }
  return {lines_of(path), sinks.ended_ns};
}

// Where the lines of `t` from before its end first differ from `fresh`'s; empty if they do not.
std::string first_difference(const std::vector<std::string>& fresh, const Trace& t) {
  size_t i = 0;
  for (; i < t.lines.size() && time_of(t.lines[i]) < t.ended_ns; ++i) {
    if (i >= fresh.size()) return "the fresh run ended before line " + std::to_string(i);
    if (t.lines[i] != fresh[i])
      return "line " + std::to_string(i) + ":\n  fresh: " + fresh[i] + "\n  again: " + t.lines[i];
  }
  if (i < fresh.size() && time_of(fresh[i]) < t.ended_ns)
    return "line " + std::to_string(i) + " is missing: " + fresh[i];
  return "";
}

// Each run ends halfway through a scene's slot, so the next one starts after that scene
// and plays through it again.
TEST(ProgramState, ARunAfterOneEndedInAnySceneIsTheFreshRun) {
  TempDir dir;
  // The machines here see the time of day 0; the host's default is another.
  auto fresh = std::async(std::launch::async, [&dir] {
    return run_cli({"--headless", "--seed", "0", "-GUS", "--trace", dir.file("fresh.jsonl")});
  });
  std::vector<std::pair<std::string, Trace>> runs;
  int n = 0;
  for (const vq::timeline::Slot& s : vq::timeline::kSlots)
    runs.push_back({s.name, run_until((s.begin + s.end) / 2, dir, n++)});
  ASSERT_EQ(fresh.get().status, 0);
  const std::vector<std::string> whole = lines_of(dir.file("fresh.jsonl"));
  ASSERT_GT(whole.size(), 1000u);

  for (size_t k = 0; k < runs.size(); ++k) {
    const Trace& t = runs[k].second;
    ASSERT_GT(t.ended_ns, 0u) << runs[k].first;
    EXPECT_EQ(first_difference(whole, t), "")
        << "the run to the middle of " << runs[k].first << ", after one ended in "
        << (k ? runs[k - 1].first : "nothing");
  }
}

// The trace of a run to song time 3000 (units) up to its end; with `fault`, the run ends at
// 1500 by a fault of the machine instead, which leaves the program no exit path: its
// program-wide objects stay constructed on a machine that is gone.
Trace run_or_fault(bool fault, const TempDir& dir) {
  const std::string path = dir.file(fault ? "fault.jsonl" : "run.jsonl");
  Trace t;
  {
    pc::Machine m(virtual_config());
    pc::Attach on(m);
    EXPECT_TRUE(m.trace().open(path));
    m.on_text = [](std::string_view) {};
    m.on_retrace = [&] {
      const int64_t song = m.song_units().value_or(0);
      if (fault && song >= 1500) m.set_vector(0x08, pc::FarAddr{0xDEAD, 0xBEEF});
      if (song >= 3000 && !t.ended_ns) {
        t.ended_ns = m.now_ns();
        m.request_end();
      }
    };
    bool faulted = false;
    try {
      vq::run_program(m, {"-GUS"});
    } catch (const pc::MachineFault&) {
      faulted = true;
    }
    EXPECT_EQ(faulted, fault);
    EXPECT_TRUE(m.trace().close());
  }
  t.lines = lines_of(path);
  return t;
}

TEST(ProgramState, ARunAfterAFaultIsTheRunAfterAnEnd) {
  TempDir dir;
  const Trace first = run_or_fault(false, dir);
  ASSERT_GT(first.lines.size(), 100u);
  run_or_fault(true, dir);
  EXPECT_EQ(first_difference(first.lines, run_or_fault(false, dir)), "");
}

}  // namespace
}  // namespace vqtest
