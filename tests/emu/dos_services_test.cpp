// DOS on the emulated machine (emu/dos/dos_services.cpp,
// emu/dos/dos_files.cpp): INT 21h calls on the files of C:\, and the console's
// scripted input.
#include <gtest/gtest.h>
#include <string.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// A call is what the "d" command reports on stderr, so that a case can
// name the registers it expects.
struct Call {
  // Signed for %d, while the registers are unsigned for %x: sscanf writes through these addresses,
  // so type and format must change together.
  int cf;
  unsigned ax, bx, cx, dx, es;
};

// Picks the register reports out of a run's stderr, in the order the calls were made. A line in
// another form is skipped without an error, so callers compare the number of calls found with the
// number they expect before they index the result.
std::vector<Call> Calls(const std::string &text) {
  std::vector<Call> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Left unset on purpose: it is pushed only when sscanf has filled all six fields, so a
    // half-read line can't leave garbage in the result.
    Call call;
    if (sscanf(line.c_str(), "CF=%d AX=%x BX=%x CX=%x DX=%x ES=%x", &call.cf,
               &call.ax, &call.bx, &call.cx, &call.dx, &call.es) == 6)
      calls.push_back(call);
  }
  return calls;
}

// A register given as -1 is not checked, because not every call sets
// every register.
struct Expect {
  // CF and AX come first because nearly every case names them; the rest may be left off. Mind the
  // order, with BX last: {-1, 0x0A07, 0, -1, 0xFD00} skips CF and DX and wants AX=0A07h, CX=0 and
  // BX=FD00h. ES is parsed but can't be expected here.
  int cf, ax, cx = -1, dx = -1, bx = -1;
};

struct DosCase {
  const char *name;
  // Commands separated by semicolons. "d" makes an INT 21h call with AX, BX, CX and DX in hex,
  // where 'text stands for a string that DX points to; "d 4200 5 0 3" seeks handle 5 to offset
  // 0:3. "j" sets the new name for the 56h that follows it.
  const char *script;
  // One entry for each "d", in order. A "j" reports nothing and gets no entry.
  std::vector<Expect> calls;
  // With nullptr the output is not looked at, whereas "" demands that nothing was printed.
  const char *stdoutText = nullptr;
  // The host files are checked afterwards: a path below C:\ with its
  // content, or nullptr when the file must not exist.
  std::vector<std::pair<const char *, const char *>> after = {};
  // Makes C:\SUB the current directory, so that a bare name and one starting with a backslash land
  // in different folders.
  bool cwdIsSub = false;
  std::vector<std::pair<const char *, const char *>> extraFiles = {};
  // A plain function pointer, so a lambda given here can't capture anything. It runs last, after
  // the drive and the current directory are set, and may override both.
  void (*setup)(Config &) = nullptr; // the machine's other settings
};

class Dos : public ::testing::TestWithParam<DosCase> {};

// C:\ holds data.txt ("0123456789"), the read-only ro.txt and the folder sub.
TEST_P(Dos, Call) {
  // The length check below adds 1 for the space put in front of the script when it becomes the
  // command tail.
  const DosCase &c = GetParam();
  // DOS cuts a longer tail, and with it the last call.
  ASSERT_LE(strlen(c.script) + 1, 126u) << "too long for the command tail";
  // Cases delete, rename and truncate files, so each run gets a folder of its own and the order of
  // the cases doesn't matter.
  TempDir dir;
  WriteFile(dir / "data.txt", "0123456789");
  // The missing host write bits are what DOS sees as the read-only attribute: 4300h gives CX=1 for
  // this file and 0 for data.txt.
  WriteFile(dir / "ro.txt", "read only", 0444);
  mkdir((dir / "sub").c_str(), 0755);
  for (const auto &file : c.extraFiles)
    WriteFile(dir / file.first, file.second);
  Config config;
  config.DriveC = dir.path();
  if (c.cwdIsSub)
    config.CurrentDir = dir / "sub";
  if (c.setup)
    c.setup(config);
  // The tail starts with a space, as it does when a command is typed after a program's name.
  Result result =
      k6emu::Run(config, Fixture("script.com"), std::string(" ") + c.script);
  // Checked before the reports, since a run that stopped early would otherwise show up as a
  // puzzling wrong number of calls.
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  std::vector<Call> calls = Calls(result.Stderr);
  // Must be fatal: the loop below indexes the expected calls by the position of the reported ones
  // and would run past the end if there were fewer.
  ASSERT_EQ(calls.size(), c.calls.size()) << result.Stderr;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Expect &want = c.calls[i];
    const Call &got = calls[i];
    // Counts from 1 and counts reports, so in a script with "j" commands the number is not the
    // position of the command.
    SCOPED_TRACE("call " + std::to_string(i + 1));
    // -1 is for calls whose carry flag the case doesn't fix, such as 30h, 19h or 02h.
    if (want.cf >= 0) {
      EXPECT_EQ(got.cf, want.cf);
    }
    if (want.ax >= 0) {
      // The cast comes after the test for a negative value, so the -1 of an unchecked register is
      // not turned into a huge unsigned number and compared.
      EXPECT_EQ(got.ax, unsigned(want.ax));
    }
    if (want.cx >= 0) {
      EXPECT_EQ(got.cx, unsigned(want.cx));
    }
    if (want.dx >= 0) {
      EXPECT_EQ(got.dx, unsigned(want.dx));
    }
    if (want.bx >= 0) {
      EXPECT_EQ(got.bx, unsigned(want.bx));
    }
  }
  if (c.stdoutText) {
    EXPECT_EQ(result.Stdout, c.stdoutText);
  }
  // Looked up on the host after the program has ended, so the spelling counts here: DOS matches
  // names without case, but a new file must be found under its lower-case name.
  for (const auto &file : c.after) {
    if (file.second)
      EXPECT_EQ(ReadFile(dir / file.first), file.second) << file.first;
    else
      EXPECT_FALSE(Exists(dir / file.first)) << file.first;
  }
}

// AX after an error is the DOS code: 2 file not found, 3 path not found, 4 too many open files, 5
// access denied, 6 invalid handle, 0Ch bad access mode, 0Fh invalid drive, 1Dh write fault. The
// first file opened gets handle 5, because 0 to 4 are the standard ones. 3000h has the major
// version in AL and the minor in AH: 1606h is 6.22, as 16h is 22. With two bytes free, overwriting
// four bytes takes none of them, and the next four at the end of the file are cut to two.
const DosCase kDosCases[] = {
    {"version 6.22", "d 3000 0 0", {{-1, 0x1606}}},
    {"FreeDOS is 7.10 with OEM FDh",
     "d 3000 0 0",
     {{-1, 0x0A07, 0, -1, 0xFD00}},
     nullptr,
     {},
     false,
     {},
     [](Config &c) { c.Kernel = k6emu::DosKernel::FreeDos; }},
    {"Windows 98's DOS is 7.10 by Microsoft",
     "d 3000 0 0",
     {{-1, 0x0A07, 0, -1, 0xFF00}},
     nullptr,
     {},
     false,
     {},
     [](Config &c) { c.Kernel = k6emu::DosKernel::Windows98; }},
    {"MS-DOS 6.22 by default", "d 3000 0 0", {{-1, 0x1606, 0, -1, 0xFF00}}},
    {"the boot drive is C: by default", "d 3305 0 0 0", {{-1, -1, -1, 3}}},
    {"a missing boot drive: its files are not found",
     "d 3305 0 0 0;d 3D00 0 0 'a:\\config.sys;d 4300 0 0 'A:\\CONFIG.SYS;"
     "d 3C00 0 0 'a:\\config.sys",
     {{-1, -1, -1, 1}, {1, 3}, {1, 3}, {1, 3}},
     nullptr,
     {{"config.sys", nullptr}},
     false,
     {},
     [](Config &c) { c.BootDrive = 'A'; }},
    {"the current drive and directory",
     "d 1900 0 0;d 4700 0 0 0;d 4000 1 3;d 4700 0 0 3;d 4700 0 0 4",
     {{-1, 0x1902}, {0, 0x0100}, {0, 3}, {0, 0x0100}, {1, 0x0F}},
     "SUB",
     {},
     true},
    {"open a missing file", "d 3D00 0 0 'nofile.txt", {{1, 2}}},
    {"open in a missing folder", "d 3D00 0 0 'c:\\nodir\\x.txt", {{1, 3}}},
    {"open on another drive", "d 3D00 0 0 'd:\\data.txt", {{1, 3}}},
    {"open for read, write and update, any case",
     "d 3D00 0 0 'data.txt;d 3D01 0 0 'DATA.TXT;d 3D02 0 0 'c:\\Data.Txt",
     {{0, 5}, {0, 6}, {0, 7}}},
    {"a read-only file refuses write and update",
     "d 3D01 0 0 'ro.txt;d 3D02 0 0 'ro.txt;d 3D00 0 0 'ro.txt",
     {{1, 5}, {1, 5}, {0, 5}}},
    {"create over a read-only file",
     "d 3C00 0 0 'ro.txt",
     {{1, 5}},
     nullptr,
     {{"ro.txt", "read only"}}},
    {"delete a read-only file",
     "d 4100 0 0 'ro.txt",
     {{1, 5}},
     nullptr,
     {{"ro.txt", "read only"}}},
    {"a folder cannot be opened or deleted",
     "d 3D00 0 0 'sub;d 4100 0 0 'sub",
     {{1, 5}, {1, 5}}},
    {"delete",
     "d 4100 0 0 'nothere.txt;d 4100 0 0 'DATA.txt;d 3D00 0 0 'data.txt",
     {{1, 2}, {0, -1}, {1, 2}},
     nullptr,
     {{"data.txt", nullptr}}},
    {"invalid access mode", "d 3D03 0 0 'data.txt", {{1, 0x0C}}},
    {"handle limit counts the five standard handles",
     "d 3D00 0 0 'data.txt;d 3D00 0 0 'data.txt;d 3D00 0 0 'data.txt;"
     "d 3E00 5 0;d 3D00 0 0 'data.txt;d 3C00 0 0 'new.txt",
     {{0, 5}, {0, 6}, {1, 4}, {0, -1}, {0, 5}, {1, 4}},
     nullptr,
     {{"new.txt", nullptr}},
     false,
     {},
     [](Config &c) { c.MaxHandles = 7; }},
    {"close an invalid handle", "d 3E00 9 0;d 3E00 ABCD 0", {{1, 6}, {1, 6}}},
    {"a closed standard handle is free again",
     "d 3E00 1 0;d 4000 1 1 'x;d 3D00 0 0 'data.txt",
     {{0, -1}, {1, 6}, {0, 1}},
     ""},
    {"read a file up to its end",
     "d 3D00 0 0 'data.txt;d 3F00 5 4;d 3F00 5 10;d 3F00 5 10;d 4000 1 6",
     {{0, 5}, {0, 4}, {0, 6}, {0, 0}, {0, 6}},
     "456789"},
    {"read on a write-only handle",
     "d 3D01 0 0 'data.txt;d 3F00 5 4",
     {{0, 5}, {1, 5}}},
    {"write on a read-only handle",
     "d 3D00 0 0 'data.txt;d 4000 5 3 'abc",
     {{0, 5}, {1, 5}},
     nullptr,
     {{"data.txt", "0123456789"}}},
    {"create, write, close",
     "d 3C00 0 0 'out.txt;d 4000 5 5 'hello;d 3E00 5 0",
     {{0, 5}, {0, 5}, {0, -1}},
     nullptr,
     {{"out.txt", "hello"}}},
    {"create truncates",
     "d 3C00 0 0 'DATA.TXT;d 4000 5 2 'hi",
     {{0, 5}, {0, 2}},
     nullptr,
     {{"data.txt", "hi"}}},
    {"new files get lower-case 8.3 names",
     "d 3C00 0 0 'NEWFILE.TXT;d 3C00 0 0 'longfilename.text",
     {{0, 5}, {0, 6}},
     nullptr,
     {{"newfile.txt", ""}, {"longfile.tex", ""}}},
    {"create with the read-only attribute",
     "d 3C00 0 1 'rofile.txt;d 4000 5 2 'ok;d 3E00 5 0;d 3D02 0 0 'rofile.txt",
     {{0, 5}, {0, 2}, {0, -1}, {1, 5}},
     nullptr,
     {{"rofile.txt", "ok"}}},
    {"disk full: a short write, then none",
     "d 3C00 0 0 'full.txt;d 4000 5 5 'hello;d 4000 5 5 'hello",
     {{0, 5}, {0, 3}, {0, 0}},
     nullptr,
     {{"full.txt", "hel"}},
     false,
     {},
     [](Config &c) { c.DiskFree = 3; }},
    {"disk full: overwriting takes no space",
     "d 3D02 0 0 'data.txt;d 4000 5 4 'abcd;d 4202 5 0 0;d 4000 5 4 'wxyz",
     {{0, 5}, {0, 4}, {0, 10, -1, 0}, {0, 2}},
     nullptr,
     {{"data.txt", "abcd456789wx"}},
     false,
     {},
     [](Config &c) { c.DiskFree = 2; }},
    {"a write fault: the Nth write fails and writes nothing",
     "d 3C00 0 0 'out.txt;d 4000 5 2 'ab;d 4000 5 2 'cd;d 4000 5 2 'ef",
     {{0, 5}, {0, 2}, {1, 0x1D}, {0, 2}},
     nullptr,
     {{"out.txt", "abef"}},
     false,
     {},
     [](Config &c) { c.WriteFailAt = 2; }},
    {"lseek from the start, the position and the end",
     "d 3D00 0 0 'data.txt;d 4200 5 0 3;d 4201 5 0 2;d 4202 5 FFFF FFFF;"
     "d 3F00 5 1;d 4000 1 1",
     {{0, 5}, {0, 3, -1, 0}, {0, 5, -1, 0}, {0, 9, -1, 0}, {0, 1}, {0, 1}},
     "9"},
    {"lseek of an invalid handle", "d 4200 9 0 0", {{1, 6}}},
    {"get attributes",
     "d 4300 0 0 'ro.txt;d 4300 0 0 'data.txt;d 4300 0 0 'sub;d 4300 0 0 'none",
     {{0, -1, 1}, {0, -1, 0}, {0, -1, 0x10}, {1, 2}}},
    {"set attributes maps read-only to the write bits",
     "d 4301 0 1 'data.txt;d 3D02 0 0 'data.txt;d 4301 0 0 'data.txt;"
     "d 3D02 0 0 'data.txt",
     {{0, -1}, {1, 5}, {0, -1}, {0, 5}}},
    {"hidden, system and archive are kept for the run",
     "d 4301 0 27 'data.txt;d 4300 0 0 'data.txt;d 3D02 0 0 'data.txt;"
     "d 4301 0 6 'DATA.TXT;d 3D02 0 0 'data.txt",
     {{0, -1}, {0, -1, 0x27}, {1, 5}, {0, -1}, {0, 5}}},
    {"a folder and a volume label are no attributes to set",
     "d 4301 0 10 'data.txt;d 4301 0 8 'data.txt;d 4301 0 0 'sub",
     {{1, 5}, {1, 5}, {1, 5}}},
    {"created and written files get the archive bit",
     "d 3C00 0 2 'n.txt;d 3E00 5 0;d 4300 0 0 'n.txt;d 3D01 0 0 'data.txt;"
     "d 4300 0 0 'data.txt;d 4000 5 1 'x;d 4300 0 0 'data.txt",
     {{0, 5},
      {0, -1},
      {0, -1, 0x22},
      {0, 5},
      {0, -1, 0},
      {0, 1},
      {0, -1, 0x20}}},
    {"rename, and the file keeps its bytes",
     "j 'new.txt;d 5600 0 0 'DATA.TXT;d 3D00 0 0 'new.txt;d 3D00 0 0 'data.txt",
     {{0, -1}, {0, 5}, {1, 2}},
     nullptr,
     {{"new.txt", "0123456789"}, {"data.txt", nullptr}}},
    {"rename never replaces a file",
     "j 'RO.TXT;d 5600 0 0 'data.txt;j 'sub;d 5600 0 0 'data.txt;"
     "j 'data.txt;d 5600 0 0 'data.txt",
     {{1, 5}, {1, 5}, {1, 5}},
     nullptr,
     {{"data.txt", "0123456789"}, {"ro.txt", "read only"}}},
    {"rename: a missing file, a missing folder",
     "j 'x.txt;d 5600 0 0 'none.txt;j 'nodir\\x.txt;d 5600 0 0 'data.txt;"
     "j 'x.txt;d 5600 0 0 'nodir\\data.txt",
     {{1, 2}, {1, 3}, {1, 3}},
     nullptr,
     {{"data.txt", "0123456789"}, {"x.txt", nullptr}}},
    {"rename: another drive",
     "j 'd:\\x.txt;d 5600 0 0 'data.txt;j 'x.txt;d 5600 0 0 'd:\\data.txt",
     {{1, 3}, {1, 3}},
     nullptr,
     {{"data.txt", "0123456789"}, {"x.txt", nullptr}}},
    {"a read-only file may be renamed, into a folder too",
     "j 'c:\\sub\\ro2.txt;d 5600 0 0 'ro.txt;d 4300 0 0 'sub\\ro2.txt;"
     "d 3D01 0 0 'sub\\ro2.txt",
     {{0, -1}, {0, -1, 1}, {1, 5}},
     nullptr,
     {{"sub/ro2.txt", "read only"}, {"ro.txt", nullptr}}},
    {"a folder is not renamed", "j 'sub2;d 5600 0 0 'sub", {{1, 5}}},
    {"the attributes go with a renamed file, not with its old name",
     "d 4301 0 6 'data.txt;j 'moved.txt;d 5600 0 0 'data.txt;"
     "d 4300 0 0 'moved.txt;d 3C00 0 0 'data.txt;d 4300 0 0 'data.txt",
     {{0, -1}, {0, -1}, {0, -1, 6}, {0, 5}, {0, -1, 0x20}}},
    {"a file renamed while open gets the archive bit of its writes",
     "d 3D01 0 0 'data.txt;j 'moved.txt;d 5600 0 0 'data.txt;d 4000 5 1 'x;"
     "d 4300 0 0 'moved.txt",
     {{0, 5}, {0, -1}, {0, 1}, {0, -1, 0x20}},
     nullptr,
     {{"moved.txt", "x123456789"}}},
    {"a deleted file's attributes go with it",
     "d 4301 0 6 'data.txt;d 4100 0 0 'data.txt;j 'data.txt;d 5600 0 0 "
     "'ro.txt;d 4300 0 0 'data.txt",
     {{0, -1}, {0, -1}, {0, -1}, {0, -1, 1}}},
    {"device information",
     "d 4400 0 0;d 4400 1 0;d 4400 2 0;d 3D00 0 0 'data.txt;d 4400 5 0;"
     "d 4400 9 0",
     {{0, -1, -1, 0x80D3},
      {0, -1, -1, 0x80D3},
      {0, -1, -1, 0x80D3},
      {0, 5},
      {0, -1, -1, 0x0042},
      {1, 6}}},
    {"console output through 02h, 09h and 40h",
     "d 0200 0 0 41;d 0900 0 0 'BC$;d 4000 1 2 'DE",
     {{-1, -1}, {-1, -1}, {0, 2}},
     "ABCDE"},
    {"set and get a vector",
     "d 2560 0 0 1234;d 3560 0 0",
     {{-1, -1}, {-1, -1, -1, -1, 0x1234}}},
    {"C:\\ and the current directory map to their folders",
     "d 3C00 0 0 'c:\\root.txt;d 3C00 0 0 'bare.txt;d 3C00 0 0 '\\slash.txt;"
     "d 3C00 0 0 'c:\\SUB\\deep.txt",
     {{0, 5}, {0, 6}, {0, 7}, {0, 8}},
     nullptr,
     {{"root.txt", ""},
      {"sub/bare.txt", ""},
      {"slash.txt", ""},
      {"sub/deep.txt", ""},
      {"bare.txt", nullptr}},
     true},
    {"names are matched without case",
     "d 3D00 0 0 'mixed.txt;d 3F00 5 1;d 4000 1 1",
     {{0, 5}, {0, 1}, {0, 1}},
     "m",
     {},
     false,
     {{"MiXeD.TxT", "m"}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DosCase. A failing case then shows its script instead of the raw bytes of the struct.
void PrintTo(const DosCase &c, std::ostream *os) { *os << c.script; }

// What a setup program does to CONFIG.SYS, read-only, hidden and system:
// the attributes given at the start, a new file renamed into its place and
// given the old one's, and the attributes of every file touched at the end.
TEST(DosAttributes, GivenAtTheStartAndReportedAtTheEnd) {
  TempDir dir;
  WriteFile(dir / "config.sys", "FILES=20\r\n");
  mkdir((dir / "sub").c_str(), 0755);
  // Upper case on the host but lower case in the attribute list below, so the match has to ignore
  // case. The script doesn't touch this file; it is in the final report because it was given an
  // attribute.
  WriteFile(dir / "sub/X.TXT", "");
  // Neither listed nor touched, so it must be absent from the report.
  WriteFile(dir / "other.txt", "");
  Config config;
  config.DriveC = dir.path();
  // 07h is read-only (1), hidden (2) and system (4) together; 20h is archive.
  config.Attributes = {{"C:\\CONFIG.SYS", 0x07}, {"c:\\sub\\x.txt", 0x20}};
  // A run of its own, which changes nothing on the disk, to show that the given attributes hold
  // before the program does anything.
  ScriptRun given =
      RunScript(config, "d 4300 0 0 'config.sys;d 3D01 0 0 'config.sys");
  std::vector<Call> read = Calls(given.result.Stderr);
  // Fatal, because both entries are indexed next.
  ASSERT_EQ(read.size(), 2u) << given.result.Stderr;
  EXPECT_EQ(read[0].cx, 0x07u) << "read-only, hidden, system";
  // Joins two values in one check: CF=1 and AX=5 give 105h, while a successful open would give
  // 005h.
  EXPECT_EQ(read[1].cf * 0x100 + read[1].ax, 0x105u) << "no write: read-only";
  // Order matters: config.sys must be moved away before new.tmp can take its name, as a rename
  // doesn't replace a file, and each "j" must come before the 56h that uses its name. The new file
  // has lost nothing of the old one's attributes to inherit, so 4301h sets 7 on it explicitly.
  ScriptRun run = RunScript(
      config, "d 3C00 0 0 'new.tmp;j 'config.z00;d 5600 0 0 'config.sys;j "
              "'config.sys;d 5600 0 0 'new.tmp;d 4301 0 7 'config.sys");
  ASSERT_EQ(OutcomeName(run.result.Outcome), "Exited") << run.result.Message;
  // Four for the "d" commands; the two "j" commands report nothing.
  ASSERT_EQ(Calls(run.result.Stderr).size(), 4u) << run.result.Stderr;
  for (const Call &call : Calls(run.result.Stderr))
    EXPECT_EQ(call.cf, 0) << run.result.Stderr;
  // Joined into one string so that a missing, extra or misplaced entry fails the same comparison.
  // The attributes come out in decimal, so archive, 20h, reads as 32.
  std::string report;
  for (const k6emu::FileAttributes &file : run.result.Attributes)
    report += file.Path + "=" + std::to_string(file.Attributes) + " ";
  // CONFIG.Z00 has 7 because the attributes moved along with the rename, and CONFIG.SYS has 7 from
  // the final 4301h. NEW.TMP is gone, since its entry went to the new name.
  EXPECT_EQ(report, "C:\\CONFIG.SYS=7 C:\\CONFIG.Z00=7 C:\\SUB\\X.TXT=32 ");
  // The old content must have moved with the name, and not been truncated by the creation of the
  // new file.
  EXPECT_EQ(ReadFile(dir / "config.z00"), "FILES=20\r\n");

  // Replaces both earlier entries. An attribute for a file that isn't there stops the load, and
  // the message has to name the path, so that a mistyped name isn't silently ignored.
  config.Attributes = {{"C:\\NONE.SYS", 0x01}};
  Result missing = RunScript(config, "").result;
  EXPECT_EQ(OutcomeName(missing.Outcome), "LoadError");
  EXPECT_NE(missing.Message.find("C:\\NONE.SYS"), std::string::npos)
      << missing.Message;
}

// The cases run under the suite name Int21/Dos.
INSTANTIATE_TEST_SUITE_P(Int21, Dos, ::testing::ValuesIn(kDosCases),
                         [](const auto &info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // wants the names unique, so two cases must still differ once Safe has
                           // been applied.
                           return Safe(info.param.name);
                         });

// ---------------------------------------------------------------- console

struct ConsoleCase {
  const char *name;
  // The tail goes to the program as it is, so it carries its own leading space. For console.com
  // the letter picks the Ctrl-Break handling (n none, h a handler that ends the program, i one
  // that returns with IRET), and the number bounds a single read.
  const char *program, *tail;
  // Typed lines without their line ends; the console supplies CR LF, or CR alone for 0Ah.
  std::vector<std::string> lines;
  // Counts from 1 the reads that have to wait for a line; 0 means no Ctrl-Break. Reads served from
  // the rest of an earlier line don't count: with "abc" read two bytes at a time, the second and
  // third reads are skipped and the break comes at the fourth.
  unsigned breakAt;
  // The console's echo and the program's own output, interleaved as they appeared.
  std::string stdoutText;
  Outcome outcome;
  // Compared only when the outcome is Exited; elsewhere the 0 just fills the row.
  int exitCode;
};

class Console : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(Console, Input) {
  const ConsoleCase &c = GetParam();
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  config.InputLines = c.lines;
  config.BreakAtRead = c.breakAt;
  Result result = k6emu::Run(config, Fixture(c.program), c.tail);
  // Compared as names, so a failure prints words instead of enum numbers.
  EXPECT_EQ(OutcomeName(result.Outcome), OutcomeName(c.outcome))
      << result.Message;
  if (c.outcome == Outcome::Exited) {
    EXPECT_EQ(result.ExitCode, c.exitCode);
  } else {
    // A run that ended in some other way has no exit code to check, but it must say why it
    // stopped.
    EXPECT_FALSE(result.Message.empty());
  }
  // Checked for every outcome, so output made before a break or an unsupported call has to be
  // kept.
  EXPECT_EQ(result.Stdout, c.stdoutText);
}

// What stands in brackets is what one read returned; the text before it is the echo. With lines
// "a" and "b" and a break at read 2, the first line is echoed and returned, then ^C appears and
// "b" is never read. After IRET the same read starts again, so "x" still arrives. For 0Ah a buffer
// of 6 includes the CR, which leaves five characters: "toolongline" becomes "toolo", and the rest
// is dropped. Once its lines run out, 0Ah ends the run as Unsupported, unlike 3Fh, which reports
// end of input.
const ConsoleCase kConsoleCases[] = {
    {"lines are echoed and read with CR LF",
     "console.com",
     " n 80",
     {"abc", "de"},
     0,
     "abc\r\n[abc\r\n]de\r\n[de\r\n]<EOF>\r\n",
     Outcome::Exited,
     0},
    {"a short read keeps the rest for the next",
     "console.com",
     " n 2",
     {"abc"},
     0,
     "abc\r\n[ab][c\r][\n]<EOF>\r\n",
     Outcome::Exited,
     0},
    {"no lines: end of input at once",
     "console.com",
     " n 80",
     {},
     0,
     "<EOF>\r\n",
     Outcome::Exited,
     0},
    {"an empty line",
     "console.com",
     " n 80",
     {""},
     0,
     "\r\n[\r\n]<EOF>\r\n",
     Outcome::Exited,
     0},
    {"Ctrl-Break without a handler ends the run",
     "console.com",
     " n 80",
     {"a", "b"},
     2,
     "a\r\n[a\r\n]^C\r\n",
     Outcome::BreakExit,
     0},
    {"Ctrl-Break calls the program's INT 23h",
     "console.com",
     " h 80",
     {"a", "b"},
     2,
     "a\r\n[a\r\n]^C\r\nH",
     Outcome::Exited,
     255},
    {"only reads that wait for a line count",
     "console.com",
     " h 2",
     {"abc"},
     2,
     "abc\r\n[ab][c\r][\n]^C\r\nH",
     Outcome::Exited,
     255},
    {"Ctrl-Break after the end of input",
     "console.com",
     " h 80",
     {"a"},
     2,
     "a\r\n[a\r\n]^C\r\nH",
     Outcome::Exited,
     255},
    {"a handler's IRET retries the read",
     "console.com",
     " i 80",
     {"x"},
     1,
     "^C\r\n<BRK>x\r\n[x\r\n]<EOF>\r\n",
     Outcome::Exited,
     0},
    {"0Ah echoes the line and CR and stops at the buffer",
     "linein.com",
     " 6",
     {"hello", "toolongline"},
     0,
     "hello\r<5:hello>\r\ntoolo\r<5:toolo>\r\n",
     Outcome::Unsupported,
     0},
    {"0Ah with Ctrl-Break and no handler",
     "linein.com",
     " 6",
     {"hello"},
     2,
     "hello\r<5:hello>\r\n^C\r\n",
     Outcome::BreakExit,
     0},
};

// No separator is needed, since the tail begins with a space.
void PrintTo(const ConsoleCase &c, std::ostream *os) {
  *os << c.program << c.tail;
}

// The prefix makes this suite Lines/Console, which keeps it apart from the plain Console suite of
// the test below.
INSTANTIATE_TEST_SUITE_P(Lines, Console, ::testing::ValuesIn(kConsoleCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// A file behind handle 0, as after "< FILE": 3Fh gives its bytes as they
// are and echoes nothing, and IOCTL 4400h reports a file on drive C:.
TEST(Console, InputFromAFile) {
  TempDir dir;
  // The last line has no CR LF, so anything added to the file's bytes would show.
  WriteFile(dir / "answers.txt", "abc\r\nde");
  Config config;
  config.DriveC = dir.path();
  config.InputFile = dir / "answers.txt";
  Result result = k6emu::Run(config, Fixture("console.com"), " n 80");
  // One read returns all seven bytes across the line end, where typed input would stop after the
  // first line. Nothing stands before the bracket, as there is no echo.
  EXPECT_EQ(result.Stdout, "[abc\r\nde]<EOF>\r\n");
  // The same settings with another program, because console.com doesn't ask for the device
  // information of handle 0.
  ScriptRun run = RunScript(config, "d 4400 0 0");
  ASSERT_EQ(Calls(run.result.Stderr).size(), 1u);
  // Bit 7 is clear, which means a file, and the low bits hold drive 2, C:, counting from A: as 0.
  // The console would give 80D3h.
  EXPECT_EQ(Calls(run.result.Stderr)[0].dx, 0x0042u);

  // A missing input file must stop the load instead of passing for an empty one, which the program
  // would take as end of input.
  config.InputFile = dir / "none.txt";
  result = k6emu::Run(config, Fixture("console.com"), " n 80");
  EXPECT_EQ(OutcomeName(result.Outcome), "LoadError");
}

} // namespace
