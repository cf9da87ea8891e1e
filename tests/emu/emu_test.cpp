// Tests of the emulated machine (emu/), on the fixture programs in
// tests/emu/fixtures: script.com runs INT 21h calls, port and MSR accesses
// and CPU probes given in its command tail and reports each on stderr.
#include <gtest/gtest.h>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "emu/machine.h"

namespace {

using k6emu::AccessKind;
using k6emu::Config;
using k6emu::Outcome;
using k6emu::Result;

std::string Fixture(const std::string &name) {
  return std::string(K6EMU_FIXTURES) + "/" + name;
}

// Gives each object its own new folder under /tmp and removes it with everything in it when the
// object goes out of scope. One object must own one folder, so pass it by reference: a copy's
// destructor would take the folder away from the original.
class TempDir {
public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/k6emu-test-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() {
    // FTW_DEPTH visits a folder's contents before the folder itself, so remove() finds each folder
    // already empty. FTW_PHYS keeps the walk from following symbolic links, so a link is removed
    // and its target is left alone. The walk keeps at most 16 descriptors open.
    nftw(
        path_.c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) {
          return remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const {
    return path_ + "/" + name;
  }

private:
  std::string path_;
};

// The mode is set by chmod after the write, so the umask does not alter it and a file meant to be
// read-only can still be filled. The unnamed stream is destroyed at the end of its statement,
// which flushes and closes the file before chmod runs.
void WriteFile(const std::string &path, const std::string &content,
               mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << content;
  chmod(path.c_str(), mode);
}

// True for folders as well as files, since a successful stat is all it asks for.
bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened gives an empty string,
// the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "d" command's report lines on stderr.
struct Call {
  // The carry flag is read as a decimal digit and the registers as hex, as in "CF=1 AX=0002".
  int cf;
  unsigned ax, bx, cx, dx, es;
};

// Keeps the calls in the order they were reported. A line counts only when all six fields convert,
// so other text on stderr is skipped. The CR at a line's end needs no stripping here because
// sscanf stops after ES.
std::vector<Call> Calls(const std::string &text) {
  std::vector<Call> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Call call;
    if (sscanf(line.c_str(), "CF=%d AX=%x BX=%x CX=%x DX=%x ES=%x", &call.cf,
               &call.ax, &call.bx, &call.cx, &call.dx, &call.es) == 6)
      calls.push_back(call);
  }
  return calls;
}

// The enumerator's value is the index, so the names must stand in the order of Outcome. Tests
// compare these names rather than the values so that a failure prints a word.
std::string OutcomeName(Outcome outcome) {
  static const char *const kNames[] = {"Exited",      "BreakExit",
                                       "CpuFault",    "InstructionLimit",
                                       "Unsupported", "LoadError"};
  return kNames[int(outcome)];
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized case, so
// "entry.com" becomes "entry_com". Two names in one suite must still differ after the replacement.
// The cast matters because isalnum is undefined for a negative char.
std::string Safe(std::string name) {
  for (char &c : name)
    if (!isalnum((unsigned char)c))
      c = '_';
  return name;
}

// ------------------------------------------------------------- loading

struct EntryState {
  // The order is that of the dump the entry programs write, so regs[7] is ESP.
  uint32_t regs[8]; // EAX EBX ECX EDX ESI EDI EBP ESP
  uint16_t cs, ds, es, ss, fs, gs, flags, top;
  std::string psp, env;
};

// Splits the dump by fixed offsets: 32 bytes of 32-bit registers, 16 bytes of words, the 256-byte
// PSP at 48 and 512 bytes of environment at 304, 816 bytes in all. The length is tested twice
// because GoogleTest's fatal ASSERT macros cannot be used in a function that returns a value.
EntryState ParseEntry(const std::string &out) {
  EntryState state;
  EXPECT_GE(out.size(), 48u + 256 + 512);
  if (out.size() < 48u + 256 + 512)
    return state;
  // Copied in the host's byte order, which matches the dump on a little-endian host.
  memcpy(state.regs, out.data(), 32);
  uint16_t words[8];
  memcpy(words, out.data() + 32, 16);
  state.cs = words[0], state.ds = words[1], state.es = words[2];
  state.ss = words[3], state.fs = words[4], state.gs = words[5];
  state.flags = words[6], state.top = words[7];
  state.psp = out.substr(48, 256);
  state.env = out.substr(48 + 256, 512);
  return state;
}

// Reads a little-endian word: the bytes 00 A0 give A000h. The casts to uint8_t stop a byte above
// 7Fh from being sign-extended into the upper half. Both at and at + 1 must lie inside the string.
uint16_t WordAt(const std::string &bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

class Loading : public ::testing::TestWithParam<const char *> {};

TEST_P(Loading, EntersAsDosLeavesAProgram) {
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  std::string name = GetParam();
  // The doubled space has to reach the program unchanged, which would fail if the tail were split
  // into words and joined again.
  Result result = k6emu::Run(config, Fixture(name), " hello  world");
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  EXPECT_EQ(result.ExitCode, 0);
  EntryState state = ParseEntry(result.Stdout);

  // Tiny model: every segment is the PSP, SP = FFFE, DS = ES = PSP.
  EXPECT_EQ(state.cs, state.ds);
  EXPECT_EQ(state.es, state.ds);
  EXPECT_EQ(state.ss, state.ds);
  // Only the low half is SP; the upper half of ESP is checked for junk further down.
  EXPECT_EQ(state.regs[7] & 0xFFFF, 0xFFFEu);
  // A near RET in a .com pops this zero and lands on the INT 20h at offset 0 of the PSP, which
  // ends the program.
  if (name == "entry.com") {
    EXPECT_EQ(state.top, 0) << "a .com starts with a zero word on the stack";
  }
  EXPECT_TRUE(state.flags & 0x200) << "interrupts enabled";

  // Junk in every upper half catches code that relies on zeros there.
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(state.regs[i] >> 16, 0u) << "register " << i;

  // The PSP: INT 20h, the top of memory, the environment, the tail.
  EXPECT_EQ(state.psp.substr(0, 2), "\xCD\x20");
  // The word at offset 2 is the segment just past the program's memory, so it has to lie above the
  // program's own segment.
  EXPECT_GT(WordAt(state.psp, 2), state.cs);
  // The count covers the leading space, "hello", two spaces and "world", 1 + 5 + 2 + 5 = 13, and
  // leaves out the closing CR. That is why the next check takes 14 characters.
  EXPECT_EQ(uint8_t(state.psp[0x80]), 13);
  EXPECT_EQ(state.psp.substr(0x81, 14), " hello  world\r");

  std::string program = name == "entry.com" ? "C:\\ENTRY.COM" : "C:\\ENTRY.EXE";
  // Each variable ends in a zero byte and one more zero ends the list; then come a word holding 1
  // and the program's full path. Starting from a std::string makes every + append, and the zeros
  // are added as characters because a literal would be cut at the first one.
  std::string env = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' +
                    "PATH=C:\\" + '\0' + '\0' + '\x01' + '\0' + program + '\0';
  // Only the start is compared, since the 512-byte dump runs on past the block.
  EXPECT_EQ(state.env.substr(0, env.size()), env);
}

INSTANTIATE_TEST_SUITE_P(ComAndComLikeMz, Loading,
                         ::testing::Values("entry.com", "entry.exe"),
                         [](const auto &info) { return Safe(info.param); });

TEST(LoadingTail, IsCutTo126Bytes) {
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  Result result =
      k6emu::Run(config, Fixture("entry.com"), std::string(200, 'x'));
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  EntryState state = ParseEntry(result.Stdout);
  // The tail area at 80h is 128 bytes long: one count byte, 126 characters and the CR fill it
  // exactly. Of the 200 characters passed in, the last 74 are dropped, and the CR stands at 81h +
  // 126, the final byte of the PSP.
  EXPECT_EQ(uint8_t(state.psp[0x80]), 126);
  EXPECT_EQ(state.psp[0x81 + 125], 'x');
  EXPECT_EQ(state.psp[0x81 + 126], '\r');
}

TEST(LoadingMz, AppliesRelocationsAndHeaderSegments) {
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  Result result = k6emu::Run(config, Fixture("reloc.exe"), "");
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  // The text and the exit code are checked apart, so a run that prints correctly but ends with a
  // code other than 42 still fails.
  EXPECT_EQ(result.Stdout, "reloc ok");
  EXPECT_EQ(result.ExitCode, 42) << "1: a segment register is off";
}

TEST(LoadingErrors, AreReported) {
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  EXPECT_EQ(k6emu::Run(config, dir / "missing.com", "").Outcome,
            Outcome::LoadError);
  // The explicit length keeps the zero bytes, which would otherwise end the literal. The file
  // stops after six bytes, in the middle of the MZ header.
  WriteFile(dir / "short.exe", std::string("MZ\x00\x02\x05\x00", 6));
  EXPECT_EQ(k6emu::Run(config, dir / "short.exe", "").Outcome,
            Outcome::LoadError);
  // The header announces 40h pages of 512 bytes, 32768 in all, and a header of 2 paragraphs, while
  // the file is only 10 + 40 = 50 bytes long. The loader must notice this instead of running a
  // partial image.
  WriteFile(dir / "big.exe",
            std::string("MZ\x00\x00\x40\x00\x00\x00\x02\x00", 10) +
                std::string(40, '\0'));
  EXPECT_EQ(k6emu::Run(config, dir / "big.exe", "").Outcome,
            Outcome::LoadError);
  // The program file exists here, so the missing drive C folder is what makes the load fail.
  Config noDrive;
  Result result = k6emu::Run(noDrive, Fixture("count.com"), "");
  EXPECT_EQ(result.Outcome, Outcome::LoadError);
  EXPECT_FALSE(result.Message.empty());
}

TEST(Counting, CountsEachInstructionOnceAndRepOnce) {
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  Result result = k6emu::Run(config, Fixture("count.com"), "");
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  // The count is exact, so a change to count.com, or to how a repeated string instruction is
  // counted, shows up here.
  EXPECT_EQ(result.Instructions, 5u);
}

// --------------------------------------------------------------- INT 21h

// -1: not checked.
struct Expect {
  // Braced values follow this order, with BX last. {0, 10, -1, 0} therefore expects CF = 0, AX =
  // 10 and DX = 0 and leaves CX and BX unchecked. CF and AX have no default and are given in every
  // row.
  int cf, ax, cx = -1, dx = -1, bx = -1;
};

struct DosCase {
  const char *name;
  const char *script;
  std::vector<Expect> calls;
  // nullptr skips the check, while "" demands that nothing was printed.
  const char *stdoutText = nullptr;
  // Host files afterwards: a path below C:\ and its content, or nullptr
  // for "must not exist".
  std::vector<std::pair<const char *, const char *>> after = {};
  // The limit includes handles 0 to 4. With 7, two opens get 5 and 6 and the third fails with
  // error 4; once 5 is closed the next open gets 5 again. A create that fails for want of a handle
  // must not leave a file behind.
  unsigned maxHandles = 20;
  // Bytes the drive can still take; only growth uses them up. With 3 free, writing "hello" stores
  // "hel" and reports 3, and the next write reports 0. With 2 free, overwriting 4 bytes of
  // data.txt costs nothing, and a 4-byte write at its end stores 2.
  uint64_t diskFree = UINT64_MAX;
  // Makes sub the current directory, so a bare name lands in sub while "\slash.txt" and
  // "c:\root.txt" still go to the root.
  bool cwdIsSub = false;
  // Written before the run under exactly these host names, which lets a case put a mixed-case name
  // on the host and open it in lower case.
  std::vector<std::pair<const char *, const char *>> extraFiles = {};
};

class Dos : public ::testing::TestWithParam<DosCase> {};

// C:\ holds data.txt ("0123456789"), the read-only ro.txt and the folder sub.
TEST_P(Dos, Call) {
  const DosCase &c = GetParam();
  TempDir dir;
  // The folder is built anew for each case, so a case may delete or overwrite these files without
  // affecting the others.
  WriteFile(dir / "data.txt", "0123456789");
  WriteFile(dir / "ro.txt", "read only", 0444);
  mkdir((dir / "sub").c_str(), 0755);
  for (const auto &file : c.extraFiles)
    WriteFile(dir / file.first, file.second);
  Config config;
  config.DriveC = dir.path();
  if (c.cwdIsSub)
    config.CurrentDir = dir / "sub";
  config.MaxHandles = c.maxHandles;
  config.DiskFree = c.diskFree;
  // The leading space stands for the one DOS leaves between a program's name and its arguments.
  Result result =
      k6emu::Run(config, Fixture("script.com"), std::string(" ") + c.script);
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  std::vector<Call> calls = Calls(result.Stderr);
  // Fatal, because the loop below uses the index of a reported call to pick its expectation.
  ASSERT_EQ(calls.size(), c.calls.size()) << result.Stderr;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Expect &want = c.calls[i];
    const Call &got = calls[i];
    // Adds the call's number, counted from 1 as in the script, to each failure inside the loop.
    SCOPED_TRACE("call " + std::to_string(i + 1));
    if (want.cf >= 0) {
      EXPECT_EQ(got.cf, want.cf);
    }
    if (want.ax >= 0) {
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
  // Runs after the machine has ended, so it sees what is really on the host and not only what the
  // calls claimed.
  for (const auto &file : c.after) {
    if (file.second)
      EXPECT_EQ(ReadFile(dir / file.first), file.second) << file.first;
    else
      EXPECT_FALSE(Exists(dir / file.first)) << file.first;
  }
}

// A "d" command gives AX, BX, CX and DX in hex; 'text in the last place puts a string in memory
// and points DX at it. Without it, reads and writes share a buffer: in "read a file up to its end"
// the reads return 4, 6 and 0 bytes, and writing 6 bytes to handle 1 then prints "456789". Seeks
// take CX:DX as a signed offset, so FFFF FFFF from the end of the 10-byte file gives 9.
const DosCase kDosCases[] = {
    {"version 6.22", "d 3000 0 0", {{-1, 0x1606}}},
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
     7},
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
     20,
     3},
    {"disk full: overwriting takes no space",
     "d 3D02 0 0 'data.txt;d 4000 5 4 'abcd;d 4202 5 0 0;d 4000 5 4 'wxyz",
     {{0, 5}, {0, 4}, {0, 10, -1, 0}, {0, 2}},
     nullptr,
     {{"data.txt", "abcd456789wx"}},
     20,
     2},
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
     20,
     UINT64_MAX,
     true},
    {"names are matched without case",
     "d 3D00 0 0 'mixed.txt;d 3F00 5 1;d 4000 1 1",
     {{0, 5}, {0, 1}, {0, 1}},
     "m",
     {},
     20,
     UINT64_MAX,
     false,
     {{"MiXeD.TxT", "m"}}},
};

// GoogleTest finds this overload through the namespace of DosCase and prints the script beside a
// failing case. Without it the parameter would appear as raw bytes.
void PrintTo(const DosCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Int21, Dos, ::testing::ValuesIn(kDosCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// ---------------------------------------------------------------- console

struct ConsoleCase {
  const char *name;
  const char *program, *tail;
  std::vector<std::string> lines;
  // The number, from 1, of the line-waiting read at which Ctrl-Break arrives; 0 means never. Reads
  // served from the rest of an earlier line do not count: with "abc" read two bytes at a time,
  // [ab], [c CR] and [LF] are one such read, so 2 strikes only after all three.
  unsigned breakAt;
  std::string stdoutText;
  Outcome outcome;
  // Compared only when the outcome is Exited; the other rows carry a 0 that is not looked at.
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
  EXPECT_EQ(OutcomeName(result.Outcome), OutcomeName(c.outcome))
      << result.Message;
  // A run that did not exit by itself has no exit code to check, but it must say why it stopped.
  if (c.outcome == Outcome::Exited) {
    EXPECT_EQ(result.ExitCode, c.exitCode);
  } else {
    EXPECT_FALSE(result.Message.empty());
  }
  EXPECT_EQ(result.Stdout, c.stdoutText);
}

// The expected text mixes the machine's echo with the program's output: "abc" and CR LF are echoed
// first, then console.com prints what it read in brackets. In its tail, n sets no INT 23h handler,
// h sets one that prints H and ends with 255, and i sets one that returns so the read is tried
// again. For linein.com the 6 includes the CR, so "toolongline" is cut to "toolo"; a further 0Ah
// with no line left ends as Unsupported.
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

void PrintTo(const ConsoleCase &c, std::ostream *os) {
  *os << c.program << c.tail;
}

INSTANTIATE_TEST_SUITE_P(Lines, Console, ::testing::ValuesIn(kConsoleCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// ------------------------------------------------------ power management

struct ScriptRun {
  Result result;
  std::vector<std::string> lines; // the script's report lines
};

// Takes config by value so that it can fill in drive C without changing the caller's copy. The
// default folder is created on the first call and shared by later ones until the test program
// ends, so a script that leaves files on it would be seen by the scripts after it.
ScriptRun RunScript(Config config, const std::string &script) {
  static TempDir dir;
  if (config.DriveC.empty())
    config.DriveC = dir.path();
  ScriptRun run{k6emu::Run(config, Fixture("script.com"), " " + script), {}};
  std::istringstream lines(run.result.Stderr);
  std::string line;
  while (std::getline(lines, line)) {
    // Report lines end in CR LF and getline removes only the LF. The test for an empty line comes
    // first because back() on an empty string is undefined.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    run.lines.push_back(line);
  }
  return run;
}

using Lines = std::vector<std::string>;

// With the block off nothing answers at FFF8h, so a read returns ones in its full width. The OUT
// prints no report line, which is why six accesses give five lines, and it must not mark BVC as
// written.
TEST(Power, BlockOffEveryPortReadsAllOnes) {
  ScriptRun run =
      RunScript({}, "i4 FFF8;i2 FFF8;i1 FFF8;o4 FFF8 126A;i4 FFF8;i1 80");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  EXPECT_EQ(run.lines, (Lines{"I=FFFFFFFF", "I=0000FFFF", "I=000000FF",
                              "I=FFFFFFFF", "I=000000FF"}));
  EXPECT_EQ(k6emu::FormatTrace(run.result.Trace), "IN    0xFFF8 32 0xFFFFFFFF\n"
                                                  "IN    0xFFF8 16 0xFFFF\n"
                                                  "IN    0xFFF8 8 0xFF\n"
                                                  "OUT   0xFFF8 32 0x0000126A\n"
                                                  "IN    0xFFF8 32 0xFFFFFFFF\n"
                                                  "IN    0x0080 8 0xFF\n");
  EXPECT_FALSE(run.result.Power.BvcWritten);
}

TEST(Power, EnabledBlockHasOnlyBvcAndOnlyForAligned32BitAccesses) {
  Config config;
  config.Power.Bvc = 0x12EA; // IBF 111b, reading 0 until the first write
  ScriptRun run = RunScript(
      config, "w C0000086 0 FFF1;i4 FFF8;o4 FFF8 126A;i4 FFF8;i4 FFF0;"
              "i4 FFF4;i4 FFFC;o4 FFF0 5;i4 FFF0;i2 FFF8;i1 FFF8;i4 FFFA");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  // IBF is bits 7 to 5, so 12EAh reads as 120Ah before the first write, and 126Ah reads back whole
  // after it. Zeros mean the block answered at an offset without a register, where the 5 written
  // to FFF0h is lost too. Ones mean it did not answer at all: accesses of 16 or 8 bits, or 32 bits
  // at the unaligned FFFAh.
  EXPECT_EQ(run.lines, (Lines{"I=0000120A", "I=0000126A", "I=00000000",
                              "I=00000000", "I=00000000", "I=00000000",
                              "I=0000FFFF", "I=000000FF", "I=FFFFFFFF"}));
  EXPECT_EQ(k6emu::FormatTrace(run.result.Trace),
            "WRMSR 0xC0000086 64 0x000000000000FFF1\n"
            "IN    0xFFF8 32 0x0000120A\n"
            "OUT   0xFFF8 32 0x0000126A\n"
            "IN    0xFFF8 32 0x0000126A\n"
            "IN    0xFFF0 32 0x00000000\n"
            "IN    0xFFF4 32 0x00000000\n"
            "IN    0xFFFC 32 0x00000000\n"
            "OUT   0xFFF0 32 0x00000005\n"
            "IN    0xFFF0 32 0x00000000\n"
            "IN    0xFFF8 16 0xFFFF\n"
            "IN    0xFFF8 8 0xFF\n"
            "IN    0xFFFA 32 0xFFFFFFFF\n");
  EXPECT_EQ(run.result.Power.Epmr, 0xFFF1u);
  EXPECT_EQ(run.result.Power.Bvc, 0x126Au);
  EXPECT_TRUE(run.result.Power.BvcWritten);
}

TEST(Power, ClearingEnKeepsTheContentsAndNarrowWritesMissBvc) {
  Config config;
  // In order: EPMR with base FFF0h and its enable bit set, the BVC value, and the mark that BVC
  // has been written, so IBF is readable from the start.
  config.Power = {0xFFF1, 0x126A, true};
  ScriptRun run =
      RunScript(config, "o2 FFF8 1;o1 FFF8 2;w C0000086 0 FFF0;i4 FFF8;"
                        "o4 FFF8 1200;w C0000086 0 FFF1;i4 FFF8");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  // The first read falls while the block is off. The second shows that neither the narrow writes
  // nor the 1200h sent while it was off reached BVC.
  EXPECT_EQ(run.lines, (Lines{"I=FFFFFFFF", "I=0000126A"}));
  EXPECT_EQ(run.result.Power.Bvc, 0x126Au);
}

TEST(Power, BlockFollowsTheBaseAndRdmsrReadsEpmr) {
  Config config;
  // Base 0100h with the enable bit set, which puts BVC at 0100h + 8 = 0108h and leaves FFF8h
  // unanswered.
  config.Power.Epmr = 0x0101;
  ScriptRun run = RunScript(config, "i4 0108;i4 FFF8;r C0000086");
  ASSERT_EQ(run.result.Outcome, Outcome::Exited) << run.result.Message;
  EXPECT_EQ(run.lines,
            (Lines{"I=0000000A", "I=FFFFFFFF", "R=00000000:00000101"}));
  // Fatal, because the RDMSR is looked up at index 2, after the two port reads.
  ASSERT_EQ(run.result.Trace.size(), 3u);
  EXPECT_EQ(run.result.Trace[2].Kind, AccessKind::Rdmsr);
  EXPECT_EQ(run.result.Trace[2].Value, 0x0101u);
}

TEST(Power, EndStateStartsTheNextRun) {
  ScriptRun first = RunScript({}, "w C0000086 0 FFF1;o4 FFF8 126A");
  ASSERT_EQ(first.result.Outcome, Outcome::Exited) << first.result.Message;
  Config config;
  // The whole state is carried over, including the mark that BVC was written. Without that mark
  // the second run would hide IBF and read 120Ah instead of 126Ah.
  config.Power = first.result.Power;
  ScriptRun second = RunScript(config, "i4 FFF8");
  EXPECT_EQ(second.lines, (Lines{"I=0000126A"}));
}

TEST(Trace, FormatsEachKind) {
  std::vector<k6emu::Access> trace = {
      {AccessKind::Wrmsr, 0xC0000086, 64, 0xFFF1},
      {AccessKind::Out, 0xFFF8, 32, 0x126A},
      {AccessKind::In, 0x80, 8, 0xFF},
      {AccessKind::In, 0x3F8, 16, 0x1234},
      {AccessKind::Rdmsr, 0x10, 64, 0x123456789ABCDEF0ull}};
  // Port numbers take four hex digits and MSR numbers eight, while the value takes one digit for
  // every 4 bits of the access width. The kind is padded to five letters so that the columns line
  // up.
  EXPECT_EQ(k6emu::FormatTrace(trace),
            "WRMSR 0xC0000086 64 0x000000000000FFF1\n"
            "OUT   0xFFF8 32 0x0000126A\n"
            "IN    0x0080 8 0xFF\n"
            "IN    0x03F8 16 0x1234\n"
            "RDMSR 0x00000010 64 0x123456789ABCDEF0\n");
}

// -------------------------------------------------------------------- CPU

struct CpuCase {
  const char *name;
  k6emu::Cpu cpu;
  const char *script;
  // The reports made before the run ended; for a faulting case they show how far the script got.
  Lines lines;
  Outcome outcome;
  // The default "" is found in every message, so a case without a text puts no demand on it.
  const char *message = ""; // part of the message
};

class Processor : public ::testing::TestWithParam<CpuCase> {};

TEST_P(Processor, Run) {
  const CpuCase &c = GetParam();
  Config config;
  config.Cpu = c.cpu;
  ScriptRun run = RunScript(config, c.script);
  // Not fatal, so that a wrong outcome still shows the report lines and the message that explain
  // it.
  EXPECT_EQ(OutcomeName(run.result.Outcome), OutcomeName(c.outcome))
      << run.result.Message;
  EXPECT_EQ(run.lines, c.lines);
  EXPECT_NE(run.result.Message.find(c.message), std::string::npos)
      << run.result.Message;
  if (c.outcome == Outcome::CpuFault) {
    // An access that faults must stay out of the trace, since the trace is read as what reached
    // the hardware.
    for (const k6emu::Access &access : run.result.Trace)
      EXPECT_NE(access.Kind, AccessKind::Wrmsr) << "a faulting WRMSR wrote";
    // The message has to give the place of the fault as segment and offset, four upper-case hex
    // digits each.
    EXPECT_TRUE(std::regex_search(run.result.Message,
                                  std::regex("at [0-9A-F]{4}:[0-9A-F]{4}")));
  }
}

// Takes plain ints so that the table needs no casts; each must fit in 8 bits. The defaults
// describe a CPU with CPUID running in real mode.
k6emu::Cpu MakeCpu(const char *vendor, int family, int model, int stepping = 0,
                   bool cpuid = true, bool v86 = false) {
  k6emu::Cpu cpu;
  cpu.Vendor = vendor;
  cpu.Family = uint8_t(family);
  cpu.Model = uint8_t(model);
  cpu.Stepping = uint8_t(stepping);
  cpu.HasCpuid = cpuid;
  cpu.Virtual86 = v86;
  return cpu;
}

// A "C" line lists EAX, EBX, ECX and EDX. For leaf 1, EAX packs family, model and stepping: 5, 12
// and 1 give 5C1h, and the default CPU's 5D0h is family 5, model 13, stepping 0. A WRMSR that
// succeeds prints nothing, so those rows end with one report fewer than they have commands. In the
// V86 rows SMSW still works and shows PE set, while RDMSR and WRMSR fault even on a model that has
// EPMR.
const CpuCase kCpuCases[] = {
    {"K6-2+ by default",
     k6emu::Cpu{},
     "f;c 0;c 1;s;w C0000086 0 FFF0",
     {"F=1", "C=00000001 68747541 444D4163 69746E65",
      "C=000005D0 00000000 00000000 008021BF", "S=0000"},
     Outcome::Exited},
    {"K6-III+ model 12 may write EPMR",
     MakeCpu("AuthenticAMD", 5, 12, 1),
     "c 1;w C0000086 0 FFF1",
     {"C=000005C1 00000000 00000000 008021BF"},
     Outcome::Exited},
    {"Intel: WRMSR to EPMR faults",
     MakeCpu("GenuineIntel", 6, 8, 3),
     "c 0;c 1;w C0000086 0 FFF1",
     {"C=00000001 756E6547 6C65746E 49656E69",
      "C=00000683 00000000 00000000 008021BF"},
     Outcome::CpuFault,
     "#GP"},
    {"K6-2 (model 8) has no EPMR",
     MakeCpu("AuthenticAMD", 5, 8),
     "r C0000086",
     {},
     Outcome::CpuFault,
     "#GP"},
    {"no CPUID: the ID flag is stuck and CPUID is #UD",
     MakeCpu("", 4, 0, 0, false),
     "f;c 0",
     {"F=0"},
     Outcome::CpuFault,
     "#UD"},
    {"V86: SMSW shows PE and WRMSR traps",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "s;m;w C0000086 0 FFF1",
     {"S=0001", "M=0001"},
     Outcome::CpuFault,
     "#GP"},
    {"V86: RDMSR traps",
     MakeCpu("AuthenticAMD", 5, 13, 0, true, true),
     "r C0000086",
     {},
     Outcome::CpuFault,
     "virtual-8086"},
    {"real mode: SMSW shows PE clear",
     k6emu::Cpu{},
     "s;m",
     {"S=0000", "M=0000"},
     Outcome::Exited},
};

void PrintTo(const CpuCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Cpuid, Processor, ::testing::ValuesIn(kCpuCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// ------------------------------------------------ faults, limits, exits

struct EndCase {
  const char *name, *script;
  Outcome outcome;
  const char *message;
  int exitCode = 0;
};

class Ending : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ending, Run) {
  const EndCase &c = GetParam();
  Config config;
  // Low enough for the endless loop to end quickly and high enough for the other scripts to finish
  // well inside it.
  config.MaxInstructions = 20000;
  ScriptRun run = RunScript(config, c.script);
  ASSERT_EQ(OutcomeName(run.result.Outcome), OutcomeName(c.outcome))
      << run.result.Message;
  EXPECT_NE(run.result.Message.find(c.message), std::string::npos)
      << run.result.Message;
  if (c.outcome == Outcome::Exited) {
    EXPECT_EQ(run.result.ExitCode, c.exitCode);
  }
  // The limit has to stop the run at exactly the configured count. The other outcomes must come
  // earlier, which shows that the limit played no part in them.
  if (c.outcome == Outcome::InstructionLimit) {
    EXPECT_EQ(run.result.Instructions, 20000u);
  } else {
    EXPECT_LT(run.result.Instructions, 20000u);
  }
}

// Script numbers are hex, so "e 2A" exits with 42. The messages must name the call that was
// refused: the interrupt, the INT 21h function by AH, or for IOCTL the whole of AX, because 4400h
// works and only the subfunction is unsupported.
const EndCase kEndCases[] = {
    {"divide by zero", "z", Outcome::CpuFault, "#DE"},
    {"invalid opcode", "u", Outcome::CpuFault, "#UD"},
    {"32-bit address beyond the segment limit", "k", Outcome::CpuFault, "#GP"},
    {"endless loop", "l", Outcome::InstructionLimit, "instruction limit"},
    {"unsupported interrupt", "v", Outcome::Unsupported, "INT 10h"},
    {"unsupported INT 21h function", "d 5700 0 0", Outcome::Unsupported,
     "INT 21h AH=57h not supported"},
    {"unsupported IOCTL", "d 4401 0 0", Outcome::Unsupported, "AX=4401h"},
    {"exit code", "e 2A", Outcome::Exited, "", 42},
    {"INT 20h", "t", Outcome::Exited, "", 0},
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.script; }

INSTANTIATE_TEST_SUITE_P(Outcomes, Ending, ::testing::ValuesIn(kEndCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// -------------------------------------------------------- command line

struct CliRun {
  // The exit code of the command, or -1 when it did not end by exiting.
  int status;
  std::string out, err;
};

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string &arg) {
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the command through the shell and collects both streams from files in a folder of its own.
// The files are read while the result is being built, before the destructor of dir removes them.
CliRun RunCli(const std::vector<std::string> &args) {
  TempDir dir;
  std::string command = Quote(K6EMU_CLI);
  for (const std::string &arg : args)
    command += " " + Quote(arg);
  // The / binds tighter than the +, so each path is joined first and then appended. These paths
  // contain no characters that need quoting.
  command += " >" + dir / "out" + " 2>" + dir / "err";
  int status = system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"),
          ReadFile(dir / "err")};
}

TEST(CommandLine, ArgumentsMakeTheTailAndTraceAndCountGoToStderr) {
  TempDir dir;
  // The words after the program are joined with spaces into its tail, so this runs "w C0000086 0
  // FFF1".
  CliRun run = RunCli({"--drive-c", dir.path(), "--trace", "--count",
                       Fixture("script.com"), "w", "C0000086", "0", "FFF1"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Header and access are searched as one text, so the list must directly follow its count.
  EXPECT_NE(run.err.find("k6emu trace: 1 accesses\n"
                         "WRMSR 0xC0000086 64 0x000000000000FFF1\n"),
            std::string::npos)
      << run.err;
  // Only the form is checked, since the number depends on the code of script.com.
  EXPECT_TRUE(
      std::regex_search(run.err, std::regex("k6emu instructions: [0-9]+\n")))
      << run.err;
  EXPECT_NE(run.err.find("k6emu int21 4Ch: 1\n"), std::string::npos) << run.err;
}

TEST(CommandLine, RawTailWithEscapesAndExitStatus) {
  // The doubled backslashes leave the escapes for k6emu to decode. An escape takes exactly two hex
  // digits, so \x20e is a space and an e, and the tail becomes " e 07". The program's exit code 7
  // is then the status of k6emu itself.
  CliRun run = RunCli({"--tail", "\\x20e 0\\x37", Fixture("script.com")});
  EXPECT_EQ(run.status, 7) << run.err;
}

TEST(CommandLine, StateFileCarriesThePowerState) {
  TempDir dir;
  std::string state = dir / "power.state";
  // The state file does not exist yet, so this run also shows that --state accepts a missing file
  // and creates it.
  CliRun first = RunCli({"--state", state, "--epmr", "0xFFF1",
                         Fixture("script.com"), "o4", "FFF8", "126A"});
  ASSERT_EQ(first.status, 0) << first.err;
  CliRun second =
      RunCli({"--state", state, Fixture("script.com"), "i4", "FFF8"});
  // Without --trace or --count, stderr holds nothing but the script's report. RunCli does not
  // strip the CR, so it is part of the expected text.
  EXPECT_EQ(second.err, "I=0000126A\r\n");
  // Leaves out --state, so the 126Ah saved above cannot be what it reads.
  CliRun third = RunCli({"--bvc", "0x1200", "--epmr", "0xFFF1",
                         Fixture("script.com"), "i4", "FFF8"});
  EXPECT_EQ(third.err, "I=00001200\r\n") << "--bvc counts as written";
}

TEST(CommandLine, ConsoleInputAndProgramOutput) {
  // The same input and tail as the first console case, here passed through the command line, with
  // the echo and the program's output both on stdout.
  CliRun run = RunCli({"--input", "abc", Fixture("console.com"), "n", "80"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "abc\r\n[abc\r\n]<EOF>\r\n");
}

TEST(CommandLine, EmulatorFailureExits125WithAMessage) {
  CliRun run = RunCli({"--cpu", "GenuineIntel,6,8", Fixture("script.com"), "w",
                       "C0000086", "0", "1"});
  EXPECT_EQ(run.status, 125);
  // rfind with position 0 matches only at the start, so the message must come first on stderr.
  EXPECT_EQ(run.err.rfind("k6emu: CPU fault #GP", 0), 0u) << run.err;
  // A bad option gives the same status as a failed emulation, whereas asking for help is a success
  // and prints to stdout.
  EXPECT_EQ(RunCli({"--no-such-option", Fixture("script.com")}).status, 125);
  CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: k6emu"), std::string::npos);
}

} // namespace
