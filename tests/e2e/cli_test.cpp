// The built program run as a user runs it: texts, exit statuses, the trace, shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/fixture.h"

namespace {

using vqtest::run_cli;

const char kFarewell[] =
    "Thanks for watching VELVETQUARRY by Glass Orchard. \n\nWe hope you enjoyed watching it as "
    "much as we enjoyed finding\nthat last (\?\?\?) bug...\n\n";

// One trace line, with the fields the tests look at.
struct Event {
  std::string line, ev;
  uint64_t t = 0;
  bool song = false;  // the song clock has started
  std::string field(const std::string& name) const {
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return {};
    size_t b = at + key.size(), e = b;
    if (line[b] == '"') {
      e = line.find('"', b + 1) + 1;
    } else {
      while (e < line.size() && line[e] != ',' && line[e] != '}') ++e;
    }
    return line.substr(b, e - b);
  }
};

std::vector<Event> read_trace(const std::string& path) {
  std::vector<Event> evs;
  std::istringstream in(vqtest::read_file(path));
  for (std::string l; std::getline(in, l);) {
    Event e;
    e.line = l;
    e.ev = e.field("ev");
    e.t = std::stoull(e.field("t"));
    e.song = e.field("song") != "null";
    evs.push_back(e);
  }
  return evs;
}

// The last "new" address written to vector n.
std::string last_vector(const std::vector<Event>& evs, int n) {
  std::string v;
  for (const Event& e : evs)
    if (e.ev == "\"vector\"" && e.field("n") == std::to_string(n)) v = e.field("new");
  return v;
}

TEST(Cli, HeadlessRunPrintsTheFarewellAndTracesTheWholeRun) {
  vqtest::TempDir tmp;
  const auto r = run_cli({"--headless", "--trace", tmp.file("t.jsonl")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kFarewell);
  EXPECT_EQ(r.err, "");
  const auto evs = read_trace(tmp.file("t.jsonl"));
  ASSERT_FALSE(evs.empty());

  // Mode 13h for the calibration, before the song clock starts; text mode at the end.
  std::vector<std::string> bios;
  for (const Event& e : evs)
    if (e.ev == "\"mode\"" && e.field("kind") == "\"bios\"") bios.push_back(e.field("mode"));
  ASSERT_GE(bios.size(), 2u);
  EXPECT_EQ(bios.front(), "19");
  EXPECT_EQ(bios.back(), "3");

  // The calibration's frames come at the mode-13h rate.
  std::vector<uint64_t> cal;
  for (const Event& e : evs)
    if (e.ev == "\"frame\"" && !e.song) cal.push_back(e.t);
  ASSERT_GE(cal.size(), 60u);
  const double hz = double(cal.size() - 1) * 1e9 / double(cal.back() - cal.front());
  EXPECT_NEAR(hz, 70.09, 0.05);
  EXPECT_EQ(evs.front().ev, "\"vector\"");

  // The farewell in the trace, then the vectors back and the exit status last.
  int texts = 0;
  for (const Event& e : evs)
    if (e.ev == "\"text\"") {
      ++texts;
      EXPECT_NE(e.line.find("Thanks for watching VELVETQUARRY"), std::string::npos);
    }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(last_vector(evs, 8), "\"F000:FEA5\"");
  EXPECT_EQ(last_vector(evs, 9), "\"F000:E987\"");
  EXPECT_EQ(evs.back().ev, "\"exit\"");
  EXPECT_EQ(evs.back().field("status"), "0");
}

TEST(Cli, LoopSwitchStartsTheSequenceAgain) {
  vqtest::TempDir tmp;
  // The first pass ends by 327 s of song time (the last scene's slot and its held picture);
  // the second runs on the same clock.
  const auto r = run_cli({"--headless", "-L", "--quit-after", "330", "--trace", tmp.file("t")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");  // no farewell between passes
  const auto evs = read_trace(tmp.file("t"));
  int morphs = 0, installs = 0;
  for (const Event& e : evs) {
    if (e.ev == "\"scene\"" && e.field("name") == "\"morph\"" && e.field("edge") == "\"begin\"")
      ++morphs;
    if (e.ev == "\"vector\"" && e.field("n") == "8" && e.field("old") == "\"F000:FEA5\"")
      ++installs;
  }
  EXPECT_EQ(morphs, 2);
  EXPECT_EQ(installs, 2);  // the tick interrupt once a pass
  EXPECT_EQ(last_vector(evs, 8), "\"F000:FEA5\"");
  EXPECT_EQ(last_vector(evs, 9), "\"F000:E987\"");
}

TEST(Cli, SpeedSwitchPrintsTheFigureForTheProfile) {
  struct Case {
    const char* machine;
    double figure;
  };
  for (const Case& c : {Case{"vlb", 4.00}, Case{"isa16", 1.00}}) {
    const auto r = run_cli({"--headless", "--machine", c.machine, "-s"});
    EXPECT_EQ(r.status, 0) << c.machine;
    // "Relative speed: D.DD", then a blank line.
    const std::string head = "Relative speed: ";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    const std::string figure = r.out.substr(head.size());
    ASSERT_EQ(figure.size(), 6u) << r.out;
    EXPECT_TRUE(std::isdigit(figure[0]) && figure[1] == '.' && std::isdigit(figure[2]) &&
                std::isdigit(figure[3]) && figure.substr(4) == "\n\n")
        << r.out;
    EXPECT_NEAR(std::stod(figure), c.figure, 0.03) << c.machine;
  }
}

TEST(Cli, HeadlessRunsAreIdentical) {
  vqtest::TempDir tmp;
  std::string traces[2];
  for (int i = 0; i < 2; ++i) {
    const std::string path = tmp.file("t" + std::to_string(i));
    ASSERT_EQ(run_cli({"--headless", "--quit-after", "30", "--trace", path}).status, 0);
    traces[i] = vqtest::read_file(path);
  }
  EXPECT_GT(traces[0].size(), 10000u);
  EXPECT_TRUE(traces[0] == traces[1]);
}

TEST(Cli, QuitAfterEndsWithStatus0AndRestoresTheVectors) {
  vqtest::TempDir tmp;
  const auto r = run_cli({"--headless", "--quit-after", "3", "--trace", tmp.file("t")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  const auto evs = read_trace(tmp.file("t"));
  ASSERT_FALSE(evs.empty());
  EXPECT_EQ(last_vector(evs, 8), "\"F000:FEA5\"");
  EXPECT_EQ(last_vector(evs, 9), "\"F000:E987\"");
  EXPECT_EQ(evs.back().field("status"), "0");
  // It ended at song time 3 s, not at the end of the sequence.
  const std::string song = evs.back().field("song");
  ASSERT_NE(song, "null");
  EXPECT_GE(std::stoi(song), 3000);
  EXPECT_LT(std::stoi(song), 3100);
}

TEST(Cli, ShotIsAFourToThreePicture) {
  vqtest::TempDir tmp;
  const auto r = run_cli({"--headless", "--shot", "1:" + tmp.file("s.png"), "--quit-after", "1.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  host::Image img;
  ASSERT_TRUE(host::read_png(tmp.file("s.png"), img));
  EXPECT_EQ(img.width * 3, img.height * 4);
  EXPECT_GE(img.width, 640);
  size_t lit = 0;
  for (uint8_t b : img.rgb) lit += b != 0;
  EXPECT_GT(lit, 1000u);  // the scene is drawing, not a black screen
}

TEST(Cli, TooLittleMemoryEndsWithTheMessageAndStatus1) {
  vqtest::TempDir tmp;
  const auto r = run_cli({"--headless", "--memory", "16", "--trace", tmp.file("t")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Sorry - you'll need some 620Kb of conventional memory in order to run\nVELVETQUARRY. "
            "Try removing unneccesary device drivers, and/or loading them\ninto high memory.\n\n");
  const auto evs = read_trace(tmp.file("t"));
  ASSERT_FALSE(evs.empty());
  std::string last_mode;
  for (const Event& e : evs)
    if (e.ev == "\"mode\"") last_mode = e.field("mode");
  EXPECT_EQ(last_mode, "3");  // the message is shown in text mode
  EXPECT_EQ(last_vector(evs, 8), "\"F000:FEA5\"");
  EXPECT_EQ(last_vector(evs, 9), "\"F000:E987\"");
  EXPECT_EQ(evs.back().field("status"), "1");
}

TEST(Cli, WithoutADisplayTheWindowedRunSaysWhatToUse) {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(v);
  const auto r = run_cli({});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--record"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Cli, BadInputGivesOneClearLineAndAStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  vqtest::TempDir empty;
  const Case cases[] = {
      {{"--headless", "--bogus"}, 2, "--bogus"},
      {{"--headless", "--machine", "z80"}, 2, "--machine"},
      {{"--headless", "--data", "/nonexistent/vq"}, 1, "/nonexistent/vq"},
      {{"--headless", "--data", empty.path()}, 1, "VELQUARY."},  // names the first file missing
  };
  for (const Case& c : cases) {
    vqtest::TempDir tmp;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--trace", tmp.file("t")});
    const auto r = run_cli(args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.out, "") << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      // Refused before the screen changed: no mode set in the trace.
      EXPECT_EQ(vqtest::read_file(tmp.file("t")).find("\"mode\""), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// What a run could not do is said at its end, with the status it calls for.
TEST(Cli, WhatTheRunCouldNotDoIsSaid) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--headless", "--trace", "/dev/full", "--quit-after", "0.5"},
       2,
       "cannot write the trace file /dev/full"},
      // The speed display ends the program before the song clock starts.
      {{"--headless", "--start", "400", "-S"}, 0, "before song time 400 (--start) was reached"},
  };
  for (const Case& c : cases) {
    const auto r = run_cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
