// Loading (emu/loader.cpp): a program enters as DOS leaves it, MZ headers
// and relocations apply, and bad images are load errors.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// The start state decoded from what the entry fixtures print: 32 bytes of registers, eight 16-bit
// words, the 256-byte PSP and 512 bytes of environment, 816 bytes in all.
struct EntryState {
  uint32_t regs[8]; // EAX EBX ECX EDX ESI EDI EBP ESP
  uint16_t cs, ds, es, ss, fs, gs, flags, top;
  std::string psp, env;
};

// Cuts the dump at fixed offsets, so the order here has to match the order in which the fixture
// writes: registers at 0, words at 32, PSP at 48, environment at 304.
EntryState ParseEntry(const std::string &out) {
  EntryState state;
  EXPECT_GE(out.size(), 48u + 256 + 512);
  if (out.size() < 48u + 256 + 512)
    return state;
  // The bytes are copied as they stand, which gives the right numbers on a little-endian host.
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

// Reads a little-endian word: bytes CD 20 give 20CDh. The uint8_t casts keep a signed char of 80h
// or more from extending its sign over the high byte.
uint16_t WordAt(const std::string &bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

class Loading : public ::testing::TestWithParam<const char *> {};

TEST_P(Loading, EntersAsDosLeavesAProgram) {
  std::string name = GetParam();
  // The tail has a leading space and a double space inside, so trimming or splitting it on the way
  // in would show in the PSP checks below.
  Result result = RunFixture(name, " hello  world");
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  EXPECT_EQ(result.ExitCode, 0);
  EntryState state = ParseEntry(result.Stdout);

  // A .com runs in the tiny model, so every segment is the PSP, SP = FFFE
  // and DS = ES = PSP.
  EXPECT_EQ(state.cs, state.ds);
  EXPECT_EQ(state.es, state.ds);
  EXPECT_EQ(state.ss, state.ds);
  // The mask is needed because the upper half of ESP is expected to hold junk.
  EXPECT_EQ(state.regs[7] & 0xFFFF, 0xFFFEu);
  if (name == "entry.com") {
    EXPECT_EQ(state.top, 0) << "a .com starts with a zero word on the stack";
  }
  EXPECT_TRUE(state.flags & 0x200) << "interrupts enabled";

  // Junk in every upper half catches code that relies on zeros there.
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(state.regs[i] >> 16, 0u) << "register " << i;

  // The PSP holds INT 20h, the top of memory, the environment and the
  // tail, which programs read from it.
  EXPECT_EQ(state.psp.substr(0, 2), "\xCD\x20");
  EXPECT_GT(WordAt(state.psp, 2), state.cs);
  // The count at 80h leaves out the carriage return: 13 characters are counted, while the next
  // check compares 14 bytes.
  EXPECT_EQ(uint8_t(state.psp[0x80]), 13);
  EXPECT_EQ(state.psp.substr(0x81, 14), " hello  world\r");

  std::string program = name == "entry.com" ? "C:\\ENTRY.COM" : "C:\\ENTRY.EXE";
  // Zero-terminated strings, one more zero to end the list, the word 0001h, then the program's
  // path. The zeros are appended as single characters because a literal converted to a string
  // would stop at the first one.
  std::string env = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' +
                    "PATH=C:\\" + '\0' + '\0' + '\x01' + '\0' + program + '\0';
  // Compares the start alone, since the dump has a fixed 512 bytes whatever the environment's
  // length.
  EXPECT_EQ(state.env.substr(0, env.size()), env);
}

INSTANTIATE_TEST_SUITE_P(ComAndComLikeMz, Loading,
                         ::testing::Values("entry.com", "entry.exe"),
                         [](const auto &info) { return Safe(info.param); });

// The path after the environment is the program's own below C:\, in upper
// case as EXEC gives it, whatever the current directory; a program outside
// C:'s folder counts as one in its root.
TEST(LoadingEnvironment, EndsInTheProgramsDosPath) {
  struct Case {
    const char *host; // below C:'s folder
    const char *dos;
  };
  const Case cases[] = {
      {"entry.com", "C:\\ENTRY.COM"},
      {"zarmo/Entry.com", "C:\\ZARMO\\ENTRY.COM"},
      {"a/bb/LongFileName.com", "C:\\A\\BB\\LONGFILE.COM"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host);
    TempDir dir;
    std::string host = dir / c.host;
    std::filesystem::create_directories(
        std::filesystem::path(host).parent_path());
    WriteFile(host, ReadFile(Fixture("entry.com")));
    mkdir((dir / "sub").c_str(), 0755);
    Config config;
    config.DriveC = dir.path();
    config.CurrentDir = dir / "sub";
    Result result = k6emu::Run(config, host, "");
    ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
    std::string env = ParseEntry(result.Stdout).env;
    std::string tail = std::string("\x01\0", 2) + c.dos + '\0';
    EXPECT_NE(env.find(tail), std::string::npos) << env;
  }
}

TEST(LoadingTail, IsCutTo126Bytes) {
  Result result = RunFixture("entry.com", std::string(200, 'x'));
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  EntryState state = ParseEntry(result.Stdout);
  EXPECT_EQ(uint8_t(state.psp[0x80]), 126);
  EXPECT_EQ(state.psp[0x81 + 125], 'x');
  // 81h + 126 is FFh, the last byte of the PSP, so 126 characters and the carriage return just
  // fit.
  EXPECT_EQ(state.psp[0x81 + 126], '\r');
}

TEST(LoadingMz, AppliesRelocationsAndHeaderSegments) {
  Result result = RunFixture("reloc.exe", "");
  ASSERT_EQ(OutcomeName(result.Outcome), "Exited") << result.Message;
  EXPECT_EQ(result.Stdout, "reloc ok");
  EXPECT_EQ(result.ExitCode, 42) << "1: a segment register is off";
}

TEST(LoadingErrors, AreReported) {
  TempDir dir;
  Config config;
  config.DriveC = dir.path();
  EXPECT_EQ(k6emu::Run(config, dir / "missing.com", "").Outcome,
            Outcome::LoadError);
  // The length 6 is given because the literal holds zeros. The file ends long before a full
  // 28-byte MZ header.
  WriteFile(dir / "short.exe", std::string("MZ\x00\x02\x05\x00", 6));
  EXPECT_EQ(k6emu::Run(config, dir / "short.exe", "").Outcome,
            Outcome::LoadError);
  // The header claims 40h pages of 512 bytes, 32,768 in all, but the file has 50 bytes.
  WriteFile(dir / "big.exe",
            std::string("MZ\x00\x00\x40\x00\x00\x00\x02\x00", 10) +
                std::string(40, '\0'));
  EXPECT_EQ(k6emu::Run(config, dir / "big.exe", "").Outcome,
            Outcome::LoadError);
  // DriveC keeps its default here, and the load error must also carry a message.
  Config noDrive;
  Result result = k6emu::Run(noDrive, Fixture("count.com"), "");
  EXPECT_EQ(result.Outcome, Outcome::LoadError);
  EXPECT_FALSE(result.Message.empty());
}

} // namespace
