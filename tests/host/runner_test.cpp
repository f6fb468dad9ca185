// The run's rules, on the show runner itself with a stage that notes what it is handed: where
// a run starts and ends by scene or time, what it shows, shots, and seeks that land where a
// fresh start does.
#include "host/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/keymap.h"
#include "host/png.h"
#include "main/program.h"
#include "support/fixture.h"

namespace {

using host::Request;

// One moment of a run: machine time and the song clock (-1 before it starts).
struct At {
  uint64_t t = 0;
  int64_t song = -1;
  bool operator==(const At&) const = default;
};

struct Shown {
  At at;
  uint64_t hash;
  bool text = false;
  bool operator==(const Shown&) const = default;
};

// Notes everything; asks what `ask` asks at a retrace, and `after_end` once the program ends.
struct Watch : host::Stage {
  bool show = true;
  int64_t keep_at = -1;  // the first picture shown at or past this song time is kept
  host::Indexed kept;
  std::function<std::optional<Request>(const At&)> ask;
  std::vector<std::optional<Request>> after_end;
  std::vector<uint8_t> typed;  // typed at every retrace while a run is on its way
  // Where a later seek takes the run back to the first time it is kept at `take_back_at` (as
  // keeps names it), as if a host had kept it there.
  std::string take_back_at;
  std::optional<host::ShowPlace> take_back_to;

  std::vector<Shown> shown;
  std::vector<std::vector<Shown>> by_machine;  // the same, a list for each machine
  std::vector<At> begins;
  std::vector<std::string> seeks;  // labels, "-" for an arrival
  std::vector<std::tuple<std::string, bool, At>> scenes;
  std::vector<std::string> said;
  std::vector<int> ends;
  // Where a run on its way could be kept: "2:zoom" at the zoom's begin on the second machine
  // powered on, "2:zoom+" at a retrace within it.
  std::vector<std::string> keeps;
  // The MIDI driver's calls since the last seek began: what the synthesizer sets up and plays.
  std::vector<std::tuple<uint64_t, uint16_t, uint16_t>> heard;
  int machines = 0;
  int mutes = 0;

  pc::Computer* c = nullptr;
  At now() const { return {c->now_ns(), c->song_units() ? *c->song_units() : -1}; }
  bool shows() const override { return show; }
  void picture(const pc::Picture& p, uint64_t t) override {
    EXPECT_EQ(t, c->now_ns());
    shown.push_back({now(), p.hash(), p.text});
    by_machine.back().push_back(shown.back());
    if (keep_at >= 0 && now().song >= keep_at && kept.pixels.empty()) kept = host::indexed(p);
  }
  void begin(uint64_t t) override {
    EXPECT_EQ(t, c->now_ns());
    begins.push_back(now());
  }
  void midi(uint64_t t, const pc::MidiCall& m) override { heard.push_back({t, m.function, m.cx}); }
  void mute(uint64_t t) override {
    EXPECT_EQ(t, c->now_ns());
    ++mutes;
    heard.clear();
  }
  void text(std::string_view) override {}
  void say(const std::string& line) override { said.push_back(line); }
  std::optional<Request> retrace(pc::Computer& m) override {
    if (!seeks.empty() && seeks.back() != "-")
      for (uint8_t b : typed) m.post_key(b);
    return ask ? ask(now()) : std::nullopt;
  }
  std::optional<host::ShowPlace> keep(const host::KeptAt& at) override {
    keeps.push_back(std::to_string(machines) + ":" +
                    (at.scene >= 0 ? host::kScenes[at.scene].name : "") + (at.begins ? "" : "+"));
    if (keeps.back() != take_back_at) return std::nullopt;
    take_back_at.clear();
    return take_back_to;
  }
  void scene(const std::string& name, bool begin) override {
    scenes.push_back({name, begin, now()});
  }
  void seeking(const std::optional<std::string>& label) override {
    seeks.push_back(label.value_or("-"));
  }
  void machine(pc::Computer* m) override {
    c = m;
    if (m) by_machine.emplace_back();
    machines += m != nullptr;
  }
  std::optional<Request> ended(int status, bool) override {
    ends.push_back(status);
    if (after_end.empty()) return std::nullopt;
    const std::optional<Request> r = after_end.front();
    after_end.erase(after_end.begin());
    return r;
  }
  // Where scene `name`'s `begin` (or end) event was, the first time.
  std::optional<At> edge(const std::string& name, bool begin) const {
    for (const auto& [n, b, at] : scenes)
      if (n == name && b == begin) return at;
    return std::nullopt;
  }
  // The first `n` pictures machine `m` (1 the first; 0 the last) showed from `at` on.
  std::vector<Shown> from(const At& at, size_t n, int m = 0) const {
    std::vector<Shown> out;
    for (const Shown& s : by_machine[m ? m - 1 : by_machine.size() - 1])
      if (s.at.t >= at.t && s.at.song >= at.song && out.size() < n) out.push_back(s);
    return out;
  }
};

int run(const std::vector<std::string>& args, Watch& w, host::PacedClock* real = nullptr,
        bool ahead = false) {
  static host::Options keep;  // the runner holds the options it is given
  host::Options o;
  const auto err = host::parse_options(args, o);
  EXPECT_FALSE(err) << *err;
  host::Options& opts = keep;
  opts = o;
  host::Runner::Setup s;
  s.machine = host::machine_config(opts);
  s.machine.data_dir = vqtest::data_dir();
  s.program = vq::run_program;
  s.real = real;
  s.ahead = ahead;
  host::Runner r(opts, s, w);
  return r.run();
}

// A real clock that never holds the machine back, so that the run is the virtual clock's; it
// notes where it is set and whether it is waited on while the run is on its way.
struct Real : host::PacedClock {
  const Watch* w = nullptr;
  std::vector<uint64_t> starts;
  int waits_on_the_way = 0, waits = 0;
  std::vector<std::pair<char, uint64_t>> log;  // 's' start_at, 'w' wait_until, in order
  uint64_t now() override { return 0; }
  void wait_until(uint64_t t) override {
    ++waits;
    waits_on_the_way += w && !w->seeks.empty() && w->seeks.back() != "-";
    log.push_back({'w', t});
  }
  uint32_t time_of_day(uint64_t t) override { return 788918400 + uint32_t(t / 1000000000ull); }
  void start_at(uint64_t t) override {
    starts.push_back(t);
    log.push_back({'s', t});
  }
  // The machine held with the clock stopped: set to a time, waited on past it, set back.
  struct Stand {
    uint64_t at, ns;
    bool operator==(const Stand&) const = default;
    friend void PrintTo(const Stand& s, std::ostream* os) { *os << s.at << "+" << s.ns << "ns"; }
  };
  std::vector<Stand> stands() const {
    std::vector<Stand> out;
    for (size_t i = 0; i + 2 < log.size(); ++i)
      if (log[i].first == 's' && log[i + 1].first == 'w' && log[i + 2] == log[i] &&
          log[i + 1].second > log[i].second)
        out.push_back({log[i].second, log[i + 1].second - log[i].second});
    return out;
  }
};

// A run of its own per profile, without a start: where each scene's events are.
const Watch& reference(const std::string& profile) {
  static std::map<std::string, Watch> runs;
  auto [it, fresh] = runs.try_emplace(profile);
  // The default machine's to the end; the others' as far as the scenes checked on them.
  if (fresh) {
    std::vector<std::string> args = {"--machine", profile};
    if (profile != "vlb") args.insert(args.end(), {"--quit-after", "zoom"});
    run(args, it->second);
  }
  return it->second;
}

// Its pictures from machine time `from` to `to`.
std::vector<Shown> between(const Watch& w, uint64_t from, uint64_t to) {
  std::vector<Shown> out;
  for (const Shown& s : w.shown)
    if (s.at.t >= from && s.at.t <= to) out.push_back(s);
  return out;
}

TEST(Runner, TheSceneTableIsTheDefaultMachinesTrace) {
  const Watch& ref = reference("vlb");
  for (const host::SceneSpan& s : host::kScenes) {
    const auto b = ref.edge(s.name, true), e = ref.edge(s.name, false);
    ASSERT_TRUE(b && e) << s.name;
    EXPECT_EQ(b->song, s.begin) << s.name;
    EXPECT_EQ(e->song, s.end) << s.name;
  }
}

// The page's seek bar marks the scenes from its own copy of the table.
TEST(Runner, ThePagesSceneMarksAreTheTable) {
  const std::string js = vqtest::read_file(std::string(VQ_SOURCE_DIR) + "/src/web/player.js");
  const auto number_after = [&](const std::string& key, size_t from) {
    const size_t at = js.find(key, from);
    return at == std::string::npos ? -1.0 : std::stod(js.substr(at + key.size()));
  };
  for (const host::SceneSpan& s : host::kScenes) {
    const size_t at = js.find(std::string("{name: '") + s.name + "'");
    ASSERT_NE(at, std::string::npos) << s.name;
    EXPECT_DOUBLE_EQ(number_after("begin: ", at), s.begin / 1000.0) << s.name;
  }
  EXPECT_DOUBLE_EQ(number_after("VQ_SHOW_END = ", 0), host::kScenes[7].end / 1000.0);
}

// --start NAME goes on at the scene's begin event, --quit-after NAME ends at its end event:
// every picture of the scene is shown, none of another. The scroller's edges differ from
// machine to machine.
TEST(Runner, ASceneByNameIsShownFromItsBeginToItsEnd) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"vlb", {"morph", "eye", "flamscrl", "zoom", "voxel", "ifs", "dune", "surface"}},
      {"isa8", {"flamscrl", "zoom"}},
      {"isa16", {"flamscrl", "zoom"}},
  };
  for (const auto& [profile, names] : cases) {
    const Watch& ref = reference(profile);
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(profile) + " " + name);
      Watch w;
      EXPECT_EQ(run({"--machine", profile, "--start", name, "--quit-after", name}, w), 0);
      const auto b = ref.edge(name, true), e = ref.edge(name, false);
      ASSERT_TRUE(b && e);
      ASSERT_EQ(w.begins.size(), 1u);
      EXPECT_EQ(w.begins[0], *b);
      EXPECT_EQ(w.seeks, (std::vector<std::string>{name, "-"}));
      ASSERT_FALSE(w.shown.empty());
      EXPECT_TRUE(w.shown == between(ref, b->t, e->t));
      EXPECT_EQ(w.said, std::vector<std::string>{});
    }
  }
}

// What a run shows and says by its options. Machine time stands in for song time before the
// song clock starts (about a second in).
TEST(Runner, WhatARunShowsAndSays) {
  vqtest::TempDir tmp;
  struct Case {
    std::vector<std::string> args;
    bool show;
    int64_t first_song, last_song;  // of the pictures shown (-2: none shown)
    int begins;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {{"--quit-after", "5"}, true, -1, 5000, 0, {}},
      {{"--quit-after", "5"}, false, -2, -2, 0, {}},
      {{"--start", "3", "--quit-after", "5"}, true, 3000, 5000, 1, {}},
      {{"--start", "3", "--quit-after", "5", "--shot", "1:" + tmp.file("s.png")},
       true,
       3000,
       5000,
       1,
       {}},
      {{"--quit-after", "0.5"}, true, -1, -1, 0, {}},
      {{"--start", "400", "--quit-after", "0.2"},
       true,
       -2,
       -2,
       0,
       {"the run ended before song time 400 (--start) was reached"}},
      {{"--start", "surface", "--quit-after", "zoom"},
       true,
       -2,
       -2,
       0,
       {"the run ended before scene surface (--start) began"}},
      {{"--quit-after", "2", "--shot", "5:/nonexistent/x.png"},
       false,
       -2,
       -2,
       0,
       {"the run ended before song time 5; /nonexistent/x.png not written"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Watch w;
    w.show = c.show;
    EXPECT_EQ(run(c.args, w), 0);
    EXPECT_EQ(w.said, c.said);
    EXPECT_EQ(int(w.begins.size()), c.begins);
    if (c.first_song == -2) {
      EXPECT_TRUE(w.shown.empty());
      continue;
    }
    ASSERT_FALSE(w.shown.empty());
    // The first picture at or past each time, within a frame (-1: before the song clock).
    for (const auto& [got, want] : {std::pair{w.shown.front().at.song, c.first_song},
                                    std::pair{w.shown.back().at.song, c.last_song}}) {
      EXPECT_GE(got, want);
      EXPECT_LT(got, want < 0 ? 0 : want + 17);
    }
  }
}

// A shot is the first picture at or past its song time, on the song clock: never one of the
// speed measurement's, whose machine time passes it first; taken on the way to a start too.
TEST(Runner, ShotsAreTakenOnTheSongClockBeforeAndAfterAStart) {
  vqtest::TempDir tmp;
  struct Case {
    double at;
    std::vector<std::string> start;
  };
  const Case cases[] = {{0.5, {}}, {10, {"--start", "30"}}, {35, {"--start", "30"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Watch plain;
    plain.keep_at = int64_t(c.at * 1000);
    run({"--quit-after", std::to_string(c.at + 1)}, plain);
    ASSERT_FALSE(plain.kept.pixels.empty());

    Watch w;
    w.show = false;
    std::vector<std::string> args = {"--quit-after", std::to_string(c.at + 1), "--picture",
                                     std::to_string(c.at) + ":" + tmp.file("p.png")};
    args.insert(args.end(), c.start.begin(), c.start.end());
    EXPECT_EQ(run(args, w), 0);
    host::Indexed got;
    ASSERT_TRUE(host::read_indexed_png(tmp.file("p.png"), got));
    EXPECT_TRUE(got.pixels == plain.kept.pixels);
    EXPECT_TRUE(got.rgb == plain.kept.rgb);
  }
  Watch w;
  EXPECT_EQ(run({"--quit-after", "3", "--shot", "1:/nonexistent/x.png"}, w), 2);
  EXPECT_EQ(w.said, std::vector<std::string>{
                        "cannot write /nonexistent/x.png (No such file or directory)"});
}

// Asks for each request at the first retrace past its song time on its machine (the first
// powered on is 1).
struct Ask {
  int machine;
  int64_t song;
  const char* request;
};
void ask(Watch& w, const std::vector<Ask>& asks) {
  auto next = std::make_shared<size_t>(0);
  w.ask = [&w, asks, next](const At& at) -> std::optional<Request> {
    if (*next >= asks.size()) return std::nullopt;
    const Ask& a = asks[*next];
    if (w.machines != a.machine || at.song < a.song) return std::nullopt;
    ++*next;
    return host::parse_request(a.request);
  };
}

// `w` arrived where a fresh run with `fresh` does: at the same moment, picture for picture,
// with the same set-up and notes of the song (none of a machine it ended).
void expect_lands_as_fresh(const Watch& w, const std::vector<std::string>& fresh_args,
                           const char* quit) {
  Watch fresh;
  std::vector<std::string> args = fresh_args;
  args.insert(args.end(), {"-GUS", "--quit-after", quit});
  run(args, fresh);
  const At arrived = w.begins.empty() ? At{} : w.begins.back();
  const At began = fresh.begins.empty() ? At{} : fresh.begins.back();
  EXPECT_EQ(arrived, began);
  const std::vector<Shown> a = w.from(arrived, 600), b = fresh.from(began, 600);
  ASSERT_EQ(a.size(), 600u);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(fresh.heard.empty());
  EXPECT_TRUE(w.heard == fresh.heard) << w.heard.size() << " calls, not " << fresh.heard.size();
}

// A seek goes on where a fresh run started there does, picture for picture on the virtual
// clock; a step goes from the scene the run is in (before the first: the first), or the one
// it is on its way to.
TEST(Runner, SeeksLandWhereAFreshStartDoes) {
  struct Case {
    std::vector<Ask> asks;
    std::vector<std::string> fresh;  // the fresh run's options
    std::vector<std::string> seeks;
    const char* quit;  // both runs end here
  };
  const Case cases[] = {
      {{{1, 10000, "zoom"}}, {"--start", "zoom"}, {"zoom", "-"}, "75"},
      {{{1, 10000, "95.5"}}, {"--start", "95.5"}, {"95.5", "-"}, "106"},
      {{{1, 30000, "+1"}}, {"--start", "flamscrl"}, {"flamscrl", "-"}, "60"},
      {{{1, 30000, "-1"}}, {"--start", "morph"}, {"morph", "-"}, "31"},
      {{{1, -1, "+1"}}, {"--start", "eye"}, {"eye", "-"}, "35"},
      {{{1, 5000, "+1"}, {2, 1000, "+1"}}, {"--start", "flamscrl"}, {"eye", "flamscrl", "-"}, "60"},
      {{{1, 300000, "+1"}, {1, 100000, "-1"}}, {"--start", "dune"}, {"dune", "-"}, "301"},
      {{{1, 30000, "replay"}}, {}, {"replay", "-"}, "31"},
      {{{1, 30000, "replay"}, {2, -1, "+1"}},
       {"--start", "eye"},
       {"replay", "-", "eye", "-"},
       "35"},
      {{{1, 5000, "bogus"}, {1, 6000, "zoom"}}, {"--start", "zoom"}, {"zoom", "-"}, "75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks[0].request + std::string(" ") + c.seeks[0]);
    Watch w;
    ask(w, c.asks);
    EXPECT_EQ(run({"-GUS", "--quit-after", c.quit}, w), 0);
    EXPECT_EQ(w.seeks, c.seeks);
    EXPECT_EQ(w.said, std::vector<std::string>{});
    // Each seek silences the machine it leaves, where it was asked.
    EXPECT_EQ(w.mutes, int(std::count_if(c.seeks.begin(), c.seeks.end(),
                                         [](const std::string& s) { return s != "-"; })));
    expect_lands_as_fresh(w, c.fresh, c.quit);
  }
}

// The run a host kept on its way and took back for a later seek lands where a fresh --start
// does; and a run on its way takes no key of the viewer's (the tree steers by the arrows). A
// run is kept only where it is still the virtual clock's from power-on.
TEST(Runner, ARunOnItsWayIsAFreshStartsAndMayBeKeptAndTakenBack) {
  const std::vector<uint8_t> right = [] {
    std::vector<uint8_t> b = host::set1_bytes(*host::scancode_named("Right"), true);
    for (uint8_t x : host::set1_bytes(*host::scancode_named("Right"), false)) b.push_back(x);
    return b;
  }();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<Ask> asks;
    std::vector<uint8_t> typed;
    const char* take_back_at;  // where the run is kept, then taken back to go to `to`
    const char* to;
    std::vector<std::string> fresh;  // the fresh run's options
    const char* quit;
    std::vector<std::string> keeps;
  };
  const std::vector<std::string> to_ifs = {"morph",  "morph+", "eye",    "eye+",  "flamscrl",
                                           "zoom",   "zoom+",  "zoom+",  "voxel", "voxel+",
                                           "voxel+", "voxel+", "voxel+", "ifs"};
  const auto on = [](int machine, std::vector<std::string> keeps) {
    for (std::string& k : keeps) k = std::to_string(machine) + ":" + k;
    return keeps;
  };
  const Case cases[] = {
      {"a seek typed on",
       {},
       {{1, 10000, "ifs"}},
       right,
       "",
       nullptr,
       {"--start", "ifs"},
       "211",
       on(2, to_ifs)},
      {"a start typed on",
       {"--start", "ifs"},
       {},
       right,
       "",
       nullptr,
       {"--start", "ifs"},
       "211",
       on(1, to_ifs)},
      {"taken back to a time",
       {},
       {{1, 5000, "surface"}},
       {},
       "2:zoom",
       "95.5",
       {"--start", "95.5"},
       "106",
       on(2, {"morph", "morph+", "eye", "eye+", "flamscrl", "zoom", "zoom+"})},
      {"taken back to a scene",
       {"--start", "surface"},
       {},
       {},
       "1:eye",
       "flamscrl",
       {"--start", "flamscrl"},
       "60",
       on(1, {"morph", "morph+", "eye", "eye+", "flamscrl"})},
      {"taken back within a scene",
       {"--start", "surface"},
       {},
       {},
       "1:zoom+",
       "voxel",
       {"--start", "voxel"},
       "136",
       on(1, {"morph", "morph+", "eye", "eye+", "flamscrl", "zoom", "zoom+", "zoom+", "voxel"})},
      {"a shot is the run's",
       {"--start", "eye", "--shot", "1:/dev/null"},
       {},
       {},
       "",
       nullptr,
       {"--start", "eye"},
       "32",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watch w;
    ask(w, c.asks);
    w.typed = c.typed;
    w.take_back_at = c.take_back_at;
    if (c.to) w.take_back_to = host::parse_place(c.to);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-GUS", "--quit-after", c.quit});
    EXPECT_EQ(run(args, w), 0);
    EXPECT_EQ(w.keeps, c.keeps);
    expect_lands_as_fresh(w, c.fresh, c.quit);
  }
}

// A run ahead of the viewer shows and says nothing and may be kept on its way; the viewer's
// first request goes on from it as a seek (from the beginning: a fresh run), or from a run
// kept on it, and lands where a fresh start does.
TEST(Runner, ARunAheadOfTheViewerGoesOnAsASeekFromItsFirstRequest) {
  struct Case {
    std::vector<Ask> asks;
    const char* take_back_at;
    const char* to;
    std::vector<std::string> fresh;
    std::vector<std::string> seeks;
    const char* quit;
  };
  const Case cases[] = {
      {{{1, 25000, "replay"}}, "", nullptr, {}, {"replay", "-"}, "31"},
      {{{1, 100000, "95.5"}}, "", nullptr, {"--start", "95.5"}, {"95.5", "-"}, "106"},
      {{{1, 30000, "+1"}}, "", nullptr, {"--start", "eye"}, {"eye", "-"}, "35"},
      {{}, "1:zoom+", "voxel", {"--start", "voxel"}, {"-"}, "136"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks.empty() ? c.to : c.asks[0].request);
    Watch w;
    ask(w, c.asks);
    w.take_back_at = c.take_back_at;
    if (c.to) w.take_back_to = host::parse_place(c.to);
    EXPECT_EQ(run({"-GUS", "--quit-after", c.quit}, w, nullptr, true), 0);
    EXPECT_TRUE(w.by_machine[0].empty() || c.asks.empty());
    EXPECT_FALSE(w.keeps.empty());
    EXPECT_EQ(w.keeps[0], "1:morph");
    EXPECT_EQ(w.seeks, c.seeks);
    EXPECT_EQ(w.said, std::vector<std::string>{});
    expect_lands_as_fresh(w, c.fresh, c.quit);
  }
}

// A step past the last scene, a request while the run ends, and a seek the run ends before
// reaching: nothing starts again, nothing is said of --start.
TEST(Runner, SeeksThatGoNowhere) {
  struct Case {
    std::vector<Ask> asks;
    const char* quit;
    std::vector<std::string> seeks;
    int machines;
  };
  const Case cases[] = {
      {{{1, 300000, "+1"}}, "301", {}, 1},
      {{{1, 10000, "zoom"}}, "10", {}, 1},
      {{{1, 10000, "surface"}}, "20", {"surface"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asks[0].request);
    Watch w;
    ask(w, c.asks);
    EXPECT_EQ(run({"--quit-after", c.quit}, w), 0);
    EXPECT_EQ(w.seeks, c.seeks);
    EXPECT_EQ(w.machines, c.machines);
    EXPECT_EQ(w.said, std::vector<std::string>{});
  }
}

// After the program's end a host may ask for more: the program starts again there.
TEST(Runner, AnEndedRunGoesOnWhereTheHostAsks) {
  Watch w;
  w.after_end = {host::parse_request("eye"), host::parse_request("replay")};
  EXPECT_EQ(run({"--quit-after", "40"}, w), 0);
  EXPECT_EQ(w.ends, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(w.machines, 3);
  EXPECT_EQ(w.seeks, (std::vector<std::string>{"eye", "-", "replay", "-"}));
  Watch fresh;
  run({"--start", "eye", "--quit-after", "40"}, fresh);
  ASSERT_EQ(w.begins.size(), 2u);
  EXPECT_TRUE(w.from(w.begins[0], 600, 2) == fresh.from(fresh.begins[0], 600));
  // The replay shows what the first run did, from power-on.
  EXPECT_TRUE(w.from(w.begins[1], 600, 3) == w.from(At{}, 600, 1));
}

// The real clock goes on where a start or a seek arrives, from power-on without one, and is
// never waited on on the way.
TEST(Runner, TheRealClockGoesOnWhereTheRunArrives) {
  struct Case {
    std::vector<std::string> args;
    const char* ask;  // at song time 10 s
    int starts;
  };
  const Case cases[] = {
      {{"--quit-after", "12"}, nullptr, 1},
      {{"--start", "zoom", "--quit-after", "65"}, nullptr, 1},
      {{"--quit-after", "65"}, "zoom", 2},
      {{"--quit-after", "65"}, "replay", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Watch w;
    Real real;
    real.w = &w;
    bool asked = false;
    w.ask = [&](const At& at) -> std::optional<Request> {
      if (!c.ask || asked || at.song < 10000) return std::nullopt;
      asked = true;
      return host::parse_request(c.ask);
    };
    EXPECT_EQ(run(c.args, w, &real), 0);
    ASSERT_EQ(int(real.starts.size()), c.starts);
    // Each start at the machine's time where it was seen from: power-on, or the arrival.
    EXPECT_EQ(real.starts.back(), w.begins.empty() ? 0 : w.begins.back().t);
    EXPECT_GT(real.waits, 0);
    EXPECT_EQ(real.waits_on_the_way, 0);
  }
}

// The program's lines before its first scene stand on the screen a moment on the real clock
// of a run that shows them, once a run: not on a seek's way, a --start's, a replay's, nor at
// the farewell.
TEST(Runner, TheLinesBeforeTheFirstSceneStandOnTheRealClock) {
  using Stand = Real::Stand;
  const Stand line{900, host::Runner::kLineStandNs};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool show, real;
    const char* ask;  // once, at song time 1 s
    bool replay;      // after the end, ended again a second in
    std::vector<Stand> stands;
  };
  const Case cases[] = {
      {"the whole show, and a replay", {"-GUS"}, true, true, nullptr, true, {line, line}},
      {"then a seek", {"-GUS", "--quit-after", "eye"}, true, true, "eye", false, {line, line}},
      {"a start",
       {"-GUS", "--start", "eye", "--quit-after", "eye"},
       true,
       true,
       nullptr,
       false,
       {}},
      {"not shown", {"-GUS", "--quit-after", "2"}, false, true, nullptr, false, {}},
      {"the virtual clock", {"-GUS", "--quit-after", "2"}, true, false, nullptr, false, {}},
      {"no lines: nor the farewell", {}, true, true, nullptr, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watch w;
    w.show = c.show;
    Real real;
    if (c.replay) w.after_end = {host::parse_request("replay")};
    bool asked = false;
    w.ask = [&](const At& at) -> std::optional<Request> {
      if (w.machines == 2 && c.replay && at.song >= 1000) w.c->request_end();
      if (!c.ask || asked || at.song < 1000) return std::nullopt;
      asked = true;
      return host::parse_request(c.ask);
    };
    EXPECT_EQ(run(c.args, w, c.real ? &real : nullptr), 0);
    EXPECT_EQ(real.stands(), c.stands);
    EXPECT_LE(c.stands.size() * host::Runner::kLineStandNs, host::Runner::kMostStandNs);
    // Each line stands on the text screen as it is then: the first line, then both.
    std::vector<Shown> texts;
    for (const Shown& s : w.shown)
      if (s.text && s.at.song < 0) texts.push_back(s);
    ASSERT_EQ(texts.size(), c.stands.size());
    if (texts.size() == 2) {
      EXPECT_NE(texts[0].hash, texts[1].hash);
    }
  }
}

TEST(Runner, RequestsInThePagesForm) {
  struct Case {
    const char* s;
    bool ok;
    Request::Kind kind;
    int scene, step;
    double seconds;
  };
  const Case cases[] = {
      {"zoom", true, Request::kPlace, 3, 0, 0},     {"95.5", true, Request::kPlace, -1, 0, 95.5},
      {"+1", true, Request::kStep, -1, 1, 0},       {"-1", true, Request::kStep, -1, -1, 0},
      {"replay", true, Request::kReplay, -1, 0, 0}, {"next", false, Request::kPlace, -1, 0, 0},
      {"Zoom", false, Request::kPlace, -1, 0, 0},   {"", false, Request::kPlace, -1, 0, 0},
      {"-5", false, Request::kPlace, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<Request> r = host::parse_request(c.s);
    ASSERT_EQ(r.has_value(), c.ok) << c.s;
    if (!r) continue;
    EXPECT_EQ(r->kind, c.kind) << c.s;
    EXPECT_EQ(r->step, c.step) << c.s;
    if (c.kind == Request::kPlace) {
      EXPECT_EQ(r->place.scene, c.scene) << c.s;
      EXPECT_EQ(r->place.seconds, c.seconds) << c.s;
    }
  }
}

}  // namespace
