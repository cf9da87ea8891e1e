// DOS's memory (emu/dos/dos_memory.cpp, emu/loader.cpp): the block a program
// gets and what fills it, its memory control blocks and INT 21h 48h, 49h
// and 4Ah on them, a driver's end address, and every write outside the
// memory a program or driver owns, named.
#include <gtest/gtest.h>

#include <string.h>

#include <regex>

#include "tests/emu/emu_support.h"

namespace {

using namespace emu_test;

// memory.com reports 20 words (see the fixture); kAny stands where a call
// leaves AX as it was, since nothing fixes its value.
constexpr int kAny = -1;
constexpr size_t kWords = 20;
using Record = std::vector<int>;

Record Words(const std::string &out) {
  Record words;
  EXPECT_GE(out.size(), kWords * 2) << out;
  if (out.size() < kWords * 2)
    return words;
  const char *at = out.data() + out.size() - kWords * 2;
  for (size_t i = 0; i < kWords; ++i)
    words.push_back(uint8_t(at[2 * i]) | uint8_t(at[2 * i + 1]) << 8);
  return words;
}

void ExpectRecord(const Record &got, const Record &want) {
  ASSERT_EQ(got.size(), want.size());
  static const char *const kNames[kWords] = {
      "PSP:0002h",    "SP",           "[SP]",           "byte past the file",
      "48h CF",       "48h AX",       "its first byte", "48h FFFFh CF",
      "48h FFFFh AX", "48h FFFFh BX", "4Ah CF",         "4Ah AX",
      "49h CF",       "49h AX",       "4Ah own CF",     "4Ah own AX",
      "4Ah own BX",   "DE06h AH",     "DE06h EDX low",  "DE06h EDX high"};
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != kAny) {
      EXPECT_EQ(got[i], want[i]) << kNames[i];
    }
  }
}

struct BlockCase {
  const char *name;
  uint16_t block, loadHigh;
  uint8_t fill;
  bool vcpi;
  Record want;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, AsDosHandsThemOver) {
  const BlockCase &c = GetParam();
  Config config;
  config.Block = c.block;
  config.LoadHigh = c.loadHigh;
  config.Fill = c.fill;
  config.Vcpi = c.vcpi;
  Result r = RunFixture("memory.com", "", config);
  ASSERT_EQ(OutcomeName(r.Outcome), "Exited") << r.Message;
  ExpectRecord(Words(r.Stdout), c.want);
}

const BlockCase kBlockCases[] = {
    // The program gets all memory up to A000h, so nothing is left to
    // allocate, and 4Ah with ES at no block is error 9.
    {"default", 0, 0, 0, false, {0xA000, 0xFFFE, 0,      0,      1, 8, 0,
                                 1,      8,      0,      1,      9, 1, 9,
                                 1,      8,      0x9800, 0xFFFF, 0, 0}},
    // A block of 32 KiB puts SP at its top, the next header at 1000h and
    // the first fit after it.
    {"a block of 800h", 0x800, 0, 0xE5, false, {0x1000, 0x7FFE, 0,    0xE5,
                                                0,      0x1001, 0xE5, 1,
                                                8,      0x8FEE, 0,    kAny,
                                                0,      kAny,   1,    8,
                                                0x9800, 0xFFFF, 0,    0}},
    // Loaded high, the program gets low memory first, and the UMB's page
    // C8h lies above 1 MB.
    {"loaded high", 0, 0xC800, 0xE5, true, {0xF000, 0xFFFE, 0, 0xE5,   0,
                                            0x0800, 0xE5,   1, 8,      0x97EE,
                                            0,      kAny,   0, kAny,   1,
                                            8,      0x2800, 0, 0x1000, 0x0013}},
    {"loaded high in a block of 100h",
     0x100,
     0xC800,
     0x90,
     true,
     {0xC900, 0x0FFE, 0, 0x90, 0, 0x0800, 0x90,   1, 8,      0x97EE,
      0,      kAny,   0, kAny, 1, 8,      0x2800, 0, 0x1000, 0x0013}},
};

void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Memory, Blocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto &info) {
                           return Safe(info.param.name);
                         });

// An .exe gets the block it is given, PSP included, but never less than
// its load image and minimum allocation.
TEST(BlocksExe, TakeTheGivenSizeOrFailToLoad) {
  Config config;
  config.Block = 0x1100;
  Result r = RunFixture("entry.exe", "", config);
  ASSERT_EQ(OutcomeName(r.Outcome), "Exited") << r.Message;
  ASSERT_GE(r.Stdout.size(), 48u + 4);
  EXPECT_EQ(uint8_t(r.Stdout[48 + 2]) | uint8_t(r.Stdout[48 + 3]) << 8, 0x1900);
  config.Block = 0x0FFF; // the header asks for 1000h beyond the image
  EXPECT_EQ(OutcomeName(RunFixture("entry.exe", "", config).Outcome),
            "LoadError");
}

TEST(BlocksErrors, AreLoadErrors) {
  struct Case {
    const char *name;
    uint16_t block, loadHigh;
    bool v86;
    const char *message;
  };
  const Case cases[] = {
      {"beyond memory", 0x9801, 0, false, "runs past the end of memory"},
      {"too small for the .com", 0x10, 0, false, "not enough memory"},
      {"high without a manager", 0, 0xC800, false, "needs a memory manager"},
      {"high in low memory", 0, 0x9000, true, "is not in upper memory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    config.Block = c.block;
    config.LoadHigh = c.loadHigh;
    config.Cpu.Virtual86 = c.v86;
    Result r = RunFixture("memory.com", "", config);
    EXPECT_EQ(OutcomeName(r.Outcome), "LoadError");
    EXPECT_NE(r.Message.find(c.message), std::string::npos) << r.Message;
  }
}

// ------------------------------------------------------- writes, named

struct WriteCase {
  const char *fixture;
  uint16_t block, loadHigh;
  bool vcpi;
  const char *message; // a regular expression matching all of it
};

class Writes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writes, OutsideOwnedMemoryAreFaults) {
  const WriteCase &c = GetParam();
  Config config;
  config.Block = c.block;
  config.LoadHigh = c.loadHigh;
  config.Vcpi = c.vcpi;
  Result r = RunFixture(c.fixture, "", config);
  EXPECT_EQ(OutcomeName(r.Outcome), "MemoryFault") << r.Message;
  EXPECT_TRUE(std::regex_match(r.Message, std::regex(c.message))) << r.Message;
}

const WriteCase kWriteCases[] = {
    {"memory-PAST.com", 0x800, 0, false,
     "a write to linear 0x00010000 \\(1000:0000\\), the memory control block "
     "after the program's block, at 0800:[0-9A-F]{4}: not memory the program "
     "owns"},
    {"memory-FREE.com", 0x800, 0, false,
     "a write to linear 0x00010010 \\(1001:0000\\), free memory, at "
     "0800:[0-9A-F]{4}: .*"},
    {"memory-IVT.com", 0, 0, false,
     "a write to linear 0x00000200 \\(0020:0000\\), the interrupt vector "
     "table, at 0800:[0-9A-F]{4}: .*"},
    {"memory-PAST.com", 0x100, 0xC800, true,
     "a write to linear 0x000C9000 \\(C900:0000\\), the memory control block "
     "after the program's block, at C800:[0-9A-F]{4}: .*"},
    // At level 0 with paging on, the check sees the linear address,
    // whatever the physical one is.
    {"vcpi-PMPAST.com", 0x1000, 0, true,
     "a write to linear 0x00018000 \\(1800:0000\\), the memory control block "
     "after the program's block, at 0020:[0-9A-F]{4}: .*"},
    {"vcpi-PMPAST.com", 0x1000, 0xC800, true,
     "a write to linear 0x000D8000 \\(D800:0000\\), the memory control block "
     "after the program's block, at 0020:[0-9A-F]{4}: .*"},
};

void PrintTo(const WriteCase &c, std::ostream *os) {
  *os << c.fixture << " " << c.loadHigh;
}

INSTANTIATE_TEST_SUITE_P(Memory, Writes, ::testing::ValuesIn(kWriteCases),
                         [](const auto &info) {
                           return Safe(std::string(info.param.fixture) + "_" +
                                       std::to_string(info.param.loadHigh));
                         });

// DOS's own writes are not the program's: a console read over the header
// after its block goes through, and DOS finds the chain broken at 48h, 49h
// and 4Ah (error 7) and when the program ends.
TEST(Chain, CorruptedIsFoundByDosOwnWalks) {
  Config config;
  config.Block = 0x800;
  config.InputLines = {"hello"};
  Result r = RunFixture("memory-CORRUPT.com", "", config);
  EXPECT_EQ(OutcomeName(r.Outcome), "MemoryFault");
  EXPECT_TRUE(std::regex_match(
      r.Message,
      std::regex("the memory control block chain is corrupted when the "
                 "program ends at 0800:[0-9A-F]{4}: the block at 1000:0000 "
                 "has the signature 68h, neither 'M' nor 'Z'; DOS halts with "
                 "\"Memory allocation error\"")))
      << r.Message;
  Record words = Words(r.Stdout);
  ExpectRecord(words, {0x1000, 0x7FFE, 0, 0, 1, 7, 0,    1,      7, kAny,
                       1,      7,      1, 7, 1, 7, kAny, 0xFFFF, 0, 0});
}

// ----------------------------------------------------------- a driver

Result LoadDriver(const std::string &driver, const Config &base) {
  static TempDir dir;
  Config config = base;
  config.DriveC = dir.path();
  return k6emu::LoadDevice(config, Fixture(driver), "");
}

// driver-FILLED.sys prints the end address at 0Eh, then the first byte
// past its image.
TEST(DriverMemory, EndAddressAndFillReachTheDriver) {
  Config config;
  config.DeviceEnd = 0x12340010;
  config.Fill = 0x5A;
  Result r = LoadDriver("driver-FILLED.sys", config);
  EXPECT_EQ(OutcomeName(r.Outcome), "DeviceDone") << r.Message;
  EXPECT_EQ(r.Stdout.substr(r.Stdout.size() - 5),
            std::string("\x10\x00\x34\x12\x5A", 5));
  // Loaded high, the default end is the upper memory block's (its WRMSR
  // then traps in virtual-8086 mode).
  Config high;
  high.Cpu.Virtual86 = true;
  high.LoadHigh = 0xC800;
  r = LoadDriver("driver-FILLED.sys", high);
  EXPECT_EQ(r.Device.LoadSegment, 0xC800);
  EXPECT_EQ(r.Stdout.substr(r.Stdout.size() - 5),
            std::string("\0\0\0\xF0\0", 5));
}

TEST(DriverMemory, AWriteAtTheEndAddressIsAFault) {
  Config config;
  config.DeviceEnd = 0x09000000;
  Result r = LoadDriver("driver-PAST.sys", config);
  EXPECT_EQ(OutcomeName(r.Outcome), "MemoryFault");
  EXPECT_TRUE(std::regex_match(
      r.Message,
      std::regex("a write to linear 0x00009000 \\(0900:0000\\), memory at or "
                 "above the end address 0900:0000 in the INIT request, at "
                 "0800:[0-9A-F]{4}: not memory the driver owns")))
      << r.Message;
}

// ---------------------------------------------------------- the CLI

TEST(MemoryCli, OptionsReachTheMachine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *err; // a regular expression found in stderr
  };
  std::string memory = Fixture("memory.com");
  const Case cases[] = {
      {{"--block", "0x800", "--fill", "0xE5", memory}, 0, "^$"},
      {{"--block", "0x800", Fixture("memory-PAST.com")},
       125,
       "^k6emu: a write to linear 0x00010000 \\(1000:0000\\), the memory "
       "control block after the program's block"},
      {{"--load-high", "0xC800", memory},
       125,
       "^k6emu: loading high needs a memory manager"},
      {{"--device-end", "0900:0000", "--device", Fixture("driver-PAST.sys")},
       125,
       "k6emu: a write to linear 0x00009000"},
      {{"--device-end", "0900", memory},
       125,
       "^k6emu: --device-end: SEG:OFF in hex, not 0900\n$"},
      {{"--fill", "0", memory}, 0, "^$"},
      {{"--fill", "256", memory},
       125,
       "^k6emu: --fill: 256 is out of range\n$"},
      {{"--block", "0", memory}, 125, "^k6emu: --block: 0 is out of range\n$"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err))) << run.err;
  }
  CliRun run = RunCli({"--block", "0x800", "--fill", "0xE5", memory});
  ExpectRecord(Words(run.out),
               {0x1000, 0x7FFE, 0, 0xE5, 0, 0x1001, 0xE5,   1,      8, 0x8FEE,
                0,      kAny,   0, kAny, 1, 8,      0x9800, 0xFFFF, 0, 0});
}

} // namespace
