// The examples in docs/, the README's timeline and the glossary, checked against the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "machine/timeline.h"
#include "support/fixture.h"

namespace {

using vqtest::TempDir;

// The path starts from the source tree named at build time by VQ_SOURCE_DIR, so the tests find the
// documents from whatever directory they are run in.
std::string source(const std::string& path) {
  return vqtest::read_file(std::string(VQ_SOURCE_DIR) + "/" + path);
}

// The text of the fenced block whose info string is `kind`.
std::string block(const std::string& doc, const std::string& kind) {
  // The newline belongs to the match, so the info string has to be `kind` in full. The text
  // returned keeps its own last newline, since it ends where the closing fence starts; with no
  // such block it is empty.
  const std::string open = "```" + kind + "\n";
  const size_t b = doc.find(open);
  if (b == std::string::npos) return {};
  const size_t e = doc.find("```", b + open.size());
  return doc.substr(b + open.size(), e - b - open.size());
}

void write(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

TEST(Docs, VgaplayExampleGivesWhatItSays) {
  const std::string doc = source("docs/vgaplay.md");
  const std::string script = block(doc, "vgaplay-script");
  ASSERT_FALSE(script.empty());
  TempDir tmp;
  write(tmp.file("s.vga"), script);
  const auto r = vqtest::run_cli({tmp.file("s.vga"), tmp.file("s.png")}, "vgaplay");
  ASSERT_EQ(r.status, 0) << r.err;
  // Compared whole, down to the last newline, so any change to the tool's output has to reach the
  // document too.
  EXPECT_EQ(r.out, block(doc, "vgaplay-output"));
  host::Image img;
  ASSERT_TRUE(host::read_png(tmp.file("s.png"), img));
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 400);
  auto px = [&](int x, int y) {
    const uint8_t* p = &img.rgb[(size_t(y) * img.width + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Three points mark a red band: its first pixel, the right end of row 19, and black directly
  // below in row 20.
  EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(px(319, 19), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(px(0, 20), (std::vector<int>{0, 0, 0}));
}

// The keys of a JSON line in order, with `ev`'s value: the shape of an event.
std::string shape(const std::string& line) {
  std::string s;
  for (size_t i = line.find('"'); i != std::string::npos; i = line.find('"', i)) {
    // A quoted string is a key only if a colon follows it directly. For
    // {"t":5,"ev":"mode","mode":3} the keys collected are "t","ev","mode", and the end adds
    // "ev":"mode".
    const size_t e = line.find('"', i + 1);
    if (line.compare(e + 1, 1, ":") == 0) s += line.substr(i, e - i + 1) + ",";
    i = e + 1;
    if (line.compare(i, 1, ":") == 0 && line.compare(i + 1, 1, "\"") == 0)
      i = line.find('"', i + 2) + 1;  // skip a string value
  }
  // The 6 is the length of "ev":" up to the value. A line without that text makes substr throw, so
  // each line given here must be an event.
  const size_t ev = line.find("\"ev\":\"");
  return s + line.substr(ev, line.find('"', ev + 6) - ev + 1);
}

TEST(Docs, TraceExampleLinesHaveTheShapeOfTheRunsEvents) {
  const std::string doc = source("docs/trace.md");
  const std::string example = block(doc, "trace-example");
  ASSERT_FALSE(example.empty());
  TempDir tmp;
  // By the song clock 22 seconds reach past the start of eye, at about 21 on the default machine,
  // so the run has a scene change to show.
  const auto r = vqtest::run_cli(
      {"--headless", "-GUS", "--quit-after", "22", "--trace", tmp.file("run.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream run(vqtest::read_file(tmp.file("run.jsonl")));
  std::vector<std::string> shapes;
  // Only keys, their order and the kind of event are compared, so the example's times and other
  // values may differ from the run's.
  for (std::string l; std::getline(run, l);) shapes.push_back(shape(l));
  std::istringstream ex(example);
  for (std::string l; std::getline(ex, l);)
    EXPECT_NE(std::find(shapes.begin(), shapes.end(), shape(l)), shapes.end())
        << "no event of the run looks like " << l;
  // Every kind of event the document lists is in the example.
  for (const char* ev : {"mode", "frame", "vector", "midi", "text", "scene", "exit"})
    EXPECT_NE(example.find(std::string("\"ev\":\"") + ev + "\""), std::string::npos) << ev;
}

TEST(Docs, ReadmeTimelineIsTheProgramsOwn) {
  const std::string readme = source("README.md");
  const size_t b = readme.find("## The show's timeline");
  ASSERT_NE(b, std::string::npos);
  // A "###" heading does not end the section; if no further "##" follows, it runs to the end of
  // the file.
  const std::string section = readme.substr(b, readme.find("\n## ", b + 1) - b);
  using namespace vq::timeline;
  for (const int32_t units :
       {kMorphEnd, kEyeBegin, kEyeEnd, kFlameEnd, kZoomBegin, kZoomEnd, kFlightBegin, kVoxelEnd,
        kIfsBegin, kIfsEnd, kDuneEnd, kSurfaceEnd, kShowEnd}) {
    char s[32];
    // Units are thousandths of a second, and %g drops trailing zeros: 63405 is looked for as "
    // 63.405 ", 4000 as " 4 ". The spaces keep a figure from matching inside a longer one, so the
    // README must set them around each.
    std::snprintf(s, sizeof s, " %g ", units / 1000.0);
    EXPECT_NE(section.find(s), std::string::npos) << "the README's timeline lacks" << s;
  }
  EXPECT_NE(section.find(std::to_string(kFlameFrames) + " retraces"), std::string::npos);
}

// The first `name` in a table cell.
std::string first_code(const std::string& cell) {
  const size_t b = cell.find('`');
  if (b == std::string::npos) return {};
  return cell.substr(b + 1, cell.find('`', b + 1) - b - 1);
}

// Whether any source file under `folder` (relative to the source tree) holds `word`.
bool sources_hold(const std::string& folder, const std::string& word) {
  // Subfolders count too, and the search is for plain text, so a name inside a longer one or in a
  // comment is found. A folder that does not exist throws, which fails the test.
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::string(VQ_SOURCE_DIR) + "/" + folder)) {
    const std::string ext = e.path().extension().string();
    if ((ext == ".cpp" || ext == ".h") &&
        vqtest::read_file(e.path().string()).find(word) != std::string::npos)
      return true;
  }
  return false;
}

// Every name the glossary explains is in the folder it gives (or in the program, for the
// variables), and every scene of the timeline is explained.
TEST(Docs, GlossaryNamesLiveWhereItSays) {
  const std::string glossary = source("docs/glossary.md");
  std::stringstream ss(glossary);
  int rows = 0;
  for (std::string l; std::getline(ss, l);) {
    // Only rows whose first cell opens with a backquoted name are read, which passes over prose,
    // headings and rulers.
    if (l.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cell;
    // Without the leading bar, cell[0] is the name. A row of three columns gives three cells and
    // its folder is cell[2]; one of two columns gives two, and all of src is searched.
    std::stringstream ls(l.substr(1));
    for (std::string c; std::getline(ls, c, '|');) cell.push_back(c);
    const std::string name = first_code(cell[0]);
    const std::string folder = cell.size() > 2 ? first_code(cell[2]) : "src";
    EXPECT_TRUE(sources_hold(folder, name)) << name << " is not in " << folder;
    ++rows;
  }
  // If the table's layout changed so that no row matched, the loop would check nothing and still
  // pass; this count catches that.
  EXPECT_GT(rows, 20);
  for (const vq::timeline::Slot& s : vq::timeline::kSlots)
    EXPECT_NE(glossary.find("| `" + std::string(s.name) + "`"), std::string::npos) << s.name;
}

}  // namespace
