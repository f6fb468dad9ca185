// The built program run as a user runs it: texts, exit statuses, the trace, shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/fixture.h"
#include "support/textscreen.h"
#include "support/trace.h"

namespace {

using vqtest::run_cli;

using vqtest::Event;
using vqtest::last_vector;
using vqtest::read_trace;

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

TEST(Cli, ShotIsAFourToThreePictureAndPictureItsIndicesAndPalette) {
  vqtest::TempDir tmp;
  const auto r = run_cli({"--headless", "--shot", "1:" + tmp.file("s.png"), "--picture",
                          "1:" + tmp.file("i.png"), "--quit-after", "1.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  host::Image img;
  ASSERT_TRUE(host::read_png(tmp.file("s.png"), img));
  EXPECT_EQ(img.width * 3, img.height * 4);
  EXPECT_GE(img.width, 640);
  size_t lit = 0;
  for (uint8_t b : img.rgb) lit += b != 0;
  EXPECT_GT(lit, 1000u);  // the scene is drawing, not a black screen
  // The same picture: each emulated pixel's palette colour is its block in the shot.
  host::Indexed ix;
  ASSERT_TRUE(host::read_indexed_png(tmp.file("i.png"), ix));
  ASSERT_EQ(img.width % ix.width, 0);
  ASSERT_EQ(img.height % ix.height, 0);
  const int sx = img.width / ix.width, sy = img.height / ix.height;
  int wrong = 0;
  for (int y = 0; y < ix.height; ++y)
    for (int x = 0; x < ix.width; ++x)
      wrong += !std::equal(&img.rgb[(size_t(y * sy) * img.width + size_t(x * sx)) * 3],
                           &img.rgb[(size_t(y * sy) * img.width + size_t(x * sx)) * 3] + 3,
                           &ix.rgb[ix.pixels[size_t(y) * ix.width + x] * 3]);
  EXPECT_EQ(wrong, 0);
}

// A scene by name: the run starts where the scene begins and ends where it ends, before the
// next one shows a picture.
TEST(Cli, OneSceneByName) {
  vqtest::TempDir tmp;
  const auto r = run_cli({"--headless", "--start", "eye", "--quit-after", "eye", "--shot",
                          "21.5:" + tmp.file("e.png"), "--trace", tmp.file("t")});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto evs = read_trace(tmp.file("t"));
  size_t end = 0;
  while (end < evs.size() &&
         !(evs[end].field("name") == "\"eye\"" && evs[end].field("edge") == "\"end\""))
    ++end;
  ASSERT_LT(end, evs.size());
  for (size_t i = end; i < evs.size(); ++i) EXPECT_NE(evs[i].ev, "\"frame\"") << evs[i].line;
  EXPECT_EQ(evs.back().ev, "\"exit\"");
  host::Image img;
  EXPECT_TRUE(host::read_png(tmp.file("e.png"), img));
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

// Text that cannot reach standard output (a full disk) is a host error, said with its reason.
TEST(Cli, StandardOutputThatCannotBeWrittenEndsWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"--version"}, {"--headless", "-S"}, {"--headless", "-GUS", "--quit-after", "1"}};
  for (const std::vector<std::string>& c : cases) {
    std::vector<std::string> sh{"-c", "exec \"$@\" >/dev/full", "sh",
                                vqtest::binary("velvetquarry")};
    sh.insert(sh.end(), c.begin(), c.end());
    const auto r = run_cli(sh, "/bin/sh");
    EXPECT_EQ(r.status, 2) << c[0] << " " << c.back();
    EXPECT_NE(r.err.find("velvetquarry: cannot write standard output (No space left on device)\n"),
              std::string::npos)
        << r.err;
  }
}

// When the program ends itself its last screen stays: a picture due later is that text
// screen; a run ended from outside takes none.
TEST(Cli, APictureAfterTheProgramsEndIsTheTextScreenItLeft) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool written;
  };
  const Case cases[] = {
      {{"-S"}, 0, true},
      {{"--memory", "16"}, 1, true},
      {{"--quit-after", "1"}, 0, false},
  };
  for (const Case& c : cases) {
    vqtest::TempDir tmp;
    std::vector<std::string> args = {"--headless", "--picture", "50:" + tmp.file("p.png")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run_cli(args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    host::Indexed got;
    EXPECT_EQ(host::read_indexed_png(tmp.file("p.png"), got), c.written) << c.args[0];
    if (c.written)
      EXPECT_TRUE(vqtest::shows_text(got, r.out)) << c.args[0] << ": " << r.out;
    else
      EXPECT_NE(r.err.find("p.png not written"), std::string::npos) << r.err;
  }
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
      {{"--headless", std::string(70000, 'x')}, 2, "bytes long, more than the 65536 taken"},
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

namespace {

// Where the song could be heard but the program was not asked to play it, one line says so.
TEST(Cli, ARunThatCouldSoundWithoutGusSaysSo) {
  struct Case {
    std::vector<std::string> args;
    bool hint;
  };
  vqtest::TempDir tmp;
  const std::string wav = tmp.file("a.wav");
  const Case cases[] = {
      {{"--wav", wav}, true},
      {{"--wav", wav, "/gus"}, false},        // the program's own spellings
      {{"--wav", wav, "-GUS", "-S"}, false},  // the speed display ends before the song
      {{}, false},                            // nothing to hear
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--headless", "--quit-after", "0.5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run_cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t at = r.err.find("only with -GUS");
    EXPECT_EQ(at != std::string::npos, c.hint) << r.err;
    if (c.hint) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

}  // namespace
