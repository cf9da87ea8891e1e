// The editor on the host: the suite's lines go in where they run in every
// choice, a second run changes nothing, and taking them out gives the old
// bytes back; every other byte stays, line ends and Ctrl-Z included.
#include <gtest/gtest.h>

#include <string>

#include "setup/boot_edit.h"
#include "setup/boot_plan.h"

namespace {

// Runs the reader and the renderer together over a table of small boot files. Edit parses the
// bytes with ReadConfig or ReadBatch, turns the insert positions found into a TEdit, and hands
// that to Render, which fills a buffer and a list of changed lines. The parameterized test feeds
// each result back in, so one case covers a first install, a repeated one and a removal. A
// separate test drives Render alone with a buffer that is too small.
const std::string kCom = "C:\\ZARMOINI.COM", kWow = "C:\\ZARMOW.EXE 5.5",
                  kSys = "DEVICE=C:\\ZARMOINI.SYS";

struct EditCase {
  const char *Name;
  bool Config;
  std::string Old, Installed;
  std::string Changes;          // the plan's lines: +N added, -N removed
  std::string Uninstalled = ""; // after /U, where not the old bytes
};

const EditCase kCases[] = {
    {"AfterEchoOff", false, "@ECHO OFF\r\nWIN\r\n",
     "@ECHO OFF\r\n" + kCom + "\r\n" + kWow + "\r\nWIN\r\n", "+2 +3"},
    {"FirstWithoutEchoOff", false, "PATH C:\\DOS\r\nWIN",
     kCom + "\r\n" + kWow + "\r\nPATH C:\\DOS\r\nWIN", "+1 +2"},
    {"AfterALastLineWithoutLineEnd", false, "@ECHO OFF",
     "@ECHO OFF\r\n" + kCom + "\r\n" + kWow, "+2 +3"},
    {"BeforeCtrlZ", false, "@ECHO OFF\r\n\x1A",
     "@ECHO OFF\r\n" + kCom + "\r\n" + kWow + "\r\n\x1A", "+2 +3"},
    {"BeforeCtrlZWithoutLineEnd", false, "@ECHO OFF\x1A\r\njunk",
     "@ECHO OFF\r\n" + kCom + "\r\n" + kWow + "\x1A\r\njunk", "+2 +3"},
    {"NewFile", false, "", kCom + "\r\n" + kWow + "\r\n", "+1 +2"},
    {"LineFeedsAndCaseKept", false, "@echo off\nWin\n\n",
     "@echo off\n" + kCom + "\r\n" + kWow + "\r\nWin\n\n", "+2 +3"},
    {"OldLinesMove", false,
     "@ECHO OFF\r\nPROMPT $P$G\r\nLH c:\\old\\zarmoini.com\r\n@zarmow 3\r\nWIN",
     "@ECHO OFF\r\n" + kCom + "\r\n" + kWow + "\r\nPROMPT $P$G\r\nWIN",
     "+2 +3 -3 -4", "@ECHO OFF\r\nPROMPT $P$G\r\nWIN"},
    {"OldLastLineWithoutLineEnd", false, "@ECHO OFF\r\nWIN\r\nZARMOW 6",
     "@ECHO OFF\r\n" + kCom + "\r\n" + kWow + "\r\nWIN", "+2 +3 -3",
     "@ECHO OFF\r\nWIN"},
    {"BeforeEachManagerWithItsPrefix", true,
     "1?DEVICE=C:\\JEMMEX.EXE\r\n2?DEVICE=C:\\JEMMEX.EXE NOEMS\r\n3?REM\r\n",
     "1?" + kSys + "\r\n1?DEVICE=C:\\JEMMEX.EXE\r\n2?" + kSys +
         "\r\n2?DEVICE=C:\\JEMMEX.EXE NOEMS\r\n3?REM\r\n",
     "+1 +3"},
    {"InTheManagersBlock", true,
     "[menu]\r\nmenuitem=a\r\n[a]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"
     "DEVICE=C:\\ZARMOINI.SYS 0100\r\ndevicehigh=C:\\DOS\\EMM386.EXE\r\n",
     "[menu]\r\nmenuitem=a\r\n[a]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n" + kSys +
         "\r\ndevicehigh=C:\\DOS\\EMM386.EXE\r\n",
     "-5 +5",
     "[menu]\r\nmenuitem=a\r\n[a]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"
     "devicehigh=C:\\DOS\\EMM386.EXE\r\n"},
};

// The new bytes of an edit into a buffer of this capacity.
std::string Render(const boot::TText &text, const boot::TEdit &edit,
                   uint16_t capacity, boot::TOutput *out) {
  // out->Bytes points into this local string, so after the return a caller may use the returned
  // copy and the other fields of out, but not Bytes.
  std::string buffer(capacity, '\0');
  *out = {};
  out->Bytes = buffer.data();
  out->Capacity = capacity;
  boot::Render(text, edit, out);
  return buffer.substr(0, out->Length);
}

// The edit zarmoset makes of a file with these bytes: /I with 5.5, or /U.
std::string Edit(const EditCase &c, const std::string &bytes, bool install,
                 std::string *changes = nullptr) {
  boot::TText text = {bytes.data(), (uint16_t)bytes.size()};
  // With install false, Count stays 0, and Render is left with removing the suite's old lines.
  boot::TEdit edit = {c.Config, 0, {}};
  if (install && c.Config) {
    boot::TConfig config = {};
    boot::ReadConfig(text, 'C', {0xFD, 7, 10}, &config);
    for (int i = 0; i < config.ManagerCount; ++i)
      edit.Lines[edit.Count++] = {config.Managers[i].Start,
                                  config.Managers[i].Prefix,
                                  {kSys.data(), (uint16_t)kSys.size()}};
  } else if (install) {
    boot::TBatch batch;
    boot::ReadBatch(text, &batch);
    // Both lines get the same offset, so their order in Lines decides their order in the file:
    // ZARMOINI.COM has to come first.
    edit.Lines[edit.Count++] = {
        batch.InsertAt, {}, {kCom.data(), (uint16_t)kCom.size()}};
    edit.Lines[edit.Count++] = {
        batch.InsertAt, {}, {kWow.data(), (uint16_t)kWow.size()}};
  }
  boot::TOutput out;
  std::string rendered = Render(text, edit, 1024, &out);
  EXPECT_FALSE(out.Overflow);
  for (int i = 0; changes && i < out.ChangeCount; ++i)
    *changes += (i ? " " : "") + std::string(out.Changes[i].Added ? "+" : "-") +
                std::to_string(out.Changes[i].Line);
  return rendered;
}

class EditsBootFile : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditsBootFile, InstallsOnceAndUninstallsToTheOldBytes) {
  const EditCase &c = GetParam();
  std::string changes;
  std::string installed = Edit(c, c.Old, true, &changes);
  EXPECT_EQ(installed, c.Installed);
  EXPECT_EQ(changes, c.Changes);
  // The old lines are found again and replaced by equal ones in the same place, so the bytes must
  // match exactly.
  EXPECT_EQ(Edit(c, installed, true), installed) << "a second /I";
  EXPECT_EQ(Edit(c, installed, false),
            c.Uninstalled.empty() ? c.Old : c.Uninstalled);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditsBootFile, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.Name; });

// A file that would outgrow the buffer is reported, not cut.
TEST(EditsBootFile, ReportsOverflow) {
  std::string old(100, 'x');
  boot::TText text = {old.data(), (uint16_t)old.size()};
  boot::TEdit edit = {false, 1, {{0, {}, {"C:\\ZARMOINI.COM", 15}}}};
  boot::TOutput out;
  // The new line takes 15 characters and CR LF, 17 bytes, which leaves room for 93 of the 100 old
  // bytes. The whole would need 117.
  EXPECT_EQ(Render(text, edit, 110, &out),
            "C:\\ZARMOINI.COM\r\n" + old.substr(0, 110 - 17));
  EXPECT_TRUE(out.Overflow);
}

} // namespace
