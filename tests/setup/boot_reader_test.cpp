// The reader of the boot files on the host: which start-up file each menu
// choice runs, where the managers stand and what their options say, and
// where it refuses to be sure.
#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <string>

#include "setup/boot_plan.h"

namespace {

// Checks what the boot file reader finds, at three levels. ReadConfig and ReadBatch each run over
// a table of texts in memory, while ReadBootFiles fetches its files through the callback
// ReadFromDisk. That callback serves them from the map sDisk, which the last test fills and then
// changes between calls. Configuration findings are flattened by Describe into one string, so a
// single comparison covers every finding it prints, and a failure shows them side by side.
constexpr boot::TKernel kMsDos = {0xFF, 6, 22}, kFreeDos = {0xFD, 7, 10};

// The reader's findings as one line: the menu's choices, each start-up
// file with its choices, each manager with its line, prefix, choices and
// whether its options switch VCPI off, the ZARMOINI.SYS line, the doubt.
std::string Describe(const boot::TConfig &c) {
  char part[160];
  // Choices are a bit mask in which bit n stands for choice n. A file without a menu has just bit
  // 0, 0001; FreeDOS choices 1 to 4 give 001E; the first two items of an MS-DOS menu give 0003. A
  // manager outside any menu shows FFFF.
  snprintf(part, sizeof part, "menu %04X;", c.Menu);
  std::string s = part;
  for (int i = 0; i < c.StartupCount; ++i) {
    snprintf(part, sizeof part, " %s %04X;", c.Startups[i].Path,
             c.Startups[i].Choices);
    s += part;
  }
  for (int i = 0; i < c.ManagerCount; ++i) {
    const boot::TManager &m = c.Managers[i];
    // Prefix and Name come as a pointer with a length, so the precision has to bound the print.
    snprintf(part, sizeof part, " %u '%.*s' %.*s %04X%s;", m.Line,
             m.Prefix.Length, m.Prefix.Text, m.Name.Length, m.Name.Text,
             m.Choices, m.NoVcpiByOptions ? " novcpi" : "");
    s += part;
  }
  // The doubt prints as its enum number, so reordering TDoubt would break the expected strings. In
  // the table 1 is a line that is too long, 2 a start-up file on another drive, 3 a menu form the
  // kernel does not take or the reader does not follow, and 4 a SHELL without /P.
  snprintf(part, sizeof part, " sys %u; doubt %d at %u", c.SysLine,
           (int)c.Doubt, c.DoubtLine);
  return s + part;
}

struct ConfigCase {
  const char *Name;
  boot::TKernel Kernel;
  std::string Text, Expected;
};

const ConfigCase kConfigCases[] = {
    {"NoFile", kMsDos, "",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; sys 0; doubt 0 at 0"},
    {"ShellWithBareP", kMsDos,
     "device=c:\\dos\\himem.sys\r\nSHELL = C:\\DOS\\COMMAND.COM C:\\DOS /E:512 "
     "/p\r\nDEVICEHIGH /L:1 =C:\\DOS\\EMM386.EXE noems NOVCPI\r\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; 3 '' EMM386.EXE FFFF novcpi; sys 0; "
     "doubt 0 at 0"},
    // The driver is the first word after every "=", which DOS skips.
    {"EqualsTwice", kMsDos, "DEVICE = = C:\\DOS\\EMM386.EXE NOEMS NOVCPI\r\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; 1 '' EMM386.EXE FFFF novcpi; sys 0; "
     "doubt 0 at 0"},
    // MS-DOS 6's EMM386 keeps VCPI with NOVCPI alone; JEMM drops it.
    {"NovcpiWithoutNoems", kMsDos,
     "DEVICE=C:\\DOS\\EMM386.EXE RAM NOVCPI\nDEVICE=C:\\JEMM386.EXE NOVCPI\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; 1 '' EMM386.EXE FFFF; 2 '' JEMM386.EXE "
     "FFFF novcpi; sys 0; doubt 0 at 0"},
    {"FreeDosMenu", kFreeDos,
     "MENUDEFAULT=2,5\r\nMENU 1 - JEMMEX\r\nMENU 2 - more\r\nMENU 3 - "
     "JEMM386\r\nMENU 4 - "
     "none\r\n123?DOS=HIGH\r\n1?DEVICE=C:\\FDOS\\BIN\\JEMMEX"
     ".EXE NOEMS X=TEST\r\n2?DEVICE=C:\\FDOS\\BIN\\JEMMEX.EXE NOVCPI\r\n34?"
     "DEVICE=C:\\FDOS\\BIN\\HIMEMX.EXE\r\n3?DEVICE=C:\\FDOS\\BIN\\JEMM386.EXE "
     "X=TEST\r\n12?SHELLHIGH=C:\\FDOS\\BIN\\COMMAND.COM C:\\FDOS\\BIN /E:1024 "
     "/P=C:\\FDAUTO.BAT\r\n34?SHELL=C:\\FDOS\\BIN\\COMMAND.COM /P=\\fdauto.bat"
     "\r\n",
     "menu 001E; C:\\FDAUTO.BAT 001E; 7 '1?' JEMMEX.EXE 0002; 8 '2?' "
     "JEMMEX.EXE "
     "0004 novcpi; 10 '3?' JEMM386.EXE 0008; sys 0; doubt 0 at 0"},
    {"FreeDosShellsPerChoice", kFreeDos,
     "1?SHELL=COMMAND.COM /P=C:\\ONE.BAT\r\n2?SHELL=COMMAND.COM /P\r\n"
     "!DEVICE=C:\\ZARMO\\ZARMOINI.SYS\r\n",
     "menu 0006; C:\\ONE.BAT 0002; C:\\AUTOEXEC.BAT 0004; sys 3; doubt 0 at 0"},
    // The ZARMOINI.SYS line is the driver's own, in any case and with its
    // base, not another program of the suite.
    {"ZarmoiniSysLine", kMsDos,
     "DEVICE=C:\\ZARMO\\ZARMOW.EXE\r\nDEVICEHIGH=c:\\zarmo\\zarmoini.sys "
     "0100\r\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; sys 2; doubt 0 at 0"},
    {"MsDosMenuWithCommonAndInclude", kMsDos,
     "[menu]\r\nmenuitem=full, All\r\nmenuitem=plain\r\nmenudefault=full,5\r\n"
     "[common]\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n[mm]\r\nDEVICE=C:\\DOS\\EMM386."
     "EXE "
     "NOEMS NOVCPI\r\n[full]\r\nINCLUDE=mm\r\n[plain]\r\n[COMMON]\r\n"
     "SHELL=C:\\COMMAND.COM /P\r\n",
     "menu 0003; C:\\AUTOEXEC.BAT 0003; 8 '' EMM386.EXE 0001 novcpi; sys 0; "
     "doubt 0 at 0"},
    {"SubmenuIsNotUnderstood", kMsDos,
     "[menu]\r\nmenuitem=a\r\nsubmenu=more, More\r\n[a]\r\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; sys 0; doubt 3 at 3"},
    {"PrefixUnderMsDos", kMsDos, "1?DEVICE=C:\\DOS\\EMM386.EXE\r\n",
     "menu 0002; C:\\AUTOEXEC.BAT 0002; 1 '1?' EMM386.EXE 0002; sys 0; doubt 3 "
     "at 1"},
    {"BlockUnderFreeDos", kFreeDos, "[menu]\r\nmenuitem=a\r\n[a]\r\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; sys 0; doubt 3 at 1"},
    {"StartupOnAnotherDrive", kMsDos,
     "\r\nSHELL=C:\\COMMAND.COM /P=D:\\A.BAT\r\n",
     "menu 0001; sys 0; doubt 2 at 2"},
    {"ShellWithoutP", kMsDos, "SHELL=C:\\COMMAND.COM C:\\ /E:512\r\n",
     "menu 0001; sys 0; doubt 4 at 1"},
    // DOS takes 127 characters of a line, and cuts the rest.
    {"LongestLine", kMsDos, "REM " + std::string(123, 'x') + "\r\n",
     "menu 0001; C:\\AUTOEXEC.BAT 0001; sys 0; doubt 0 at 0"},
    {"LineTooLong", kMsDos, "\r\nREM " + std::string(124, 'x'),
     "menu 0001; C:\\AUTOEXEC.BAT 0001; sys 0; doubt 1 at 2"},
};

class ReadsConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ReadsConfig, AsTheKernelRunsIt) {
  const ConfigCase &c = GetParam();
  boot::TConfig config = {};
  // The length is cast to 16 bits, so a case's text must stay below 65,536 bytes.
  boot::ReadConfig({c.Text.data(), (uint16_t)c.Text.size()}, 'C', c.Kernel,
                   &config);
  EXPECT_EQ(Describe(config), c.Expected);
}

// The Name of a case becomes part of the test's name, so it must be unique in its table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ReadsConfig, ::testing::ValuesIn(kConfigCases),
                         [](const auto &info) { return info.param.Name; });

// The batch file: where the new lines go, and whether ZARMOINI runs.
struct BatchCase {
  const char *Name;
  std::string Text;
  // InsertAt is a byte offset from 0, ComLine a line number from 1, with 0 for no ZARMOINI line.
  // "@echo  OFF " has 11 characters, so with CR LF the new lines go in at 13.
  uint16_t InsertAt, ComLine;
  boot::TDoubt Doubt;
};

// In LineTooLong, "ECHO " and 123 more characters make 128, one past the limit, yet the insert
// position after the first line, 11, is still reported.
const BatchCase kBatchCases[] = {
    {"Empty", "", 0, 0, boot::TDoubt::None},
    {"EchoOffFirst", "@echo  OFF \r\nWIN\r\n", 13, 0, boot::TDoubt::None},
    {"EchoOffNotFirst", "REM\r\n@ECHO OFF\r\n", 0, 0, boot::TDoubt::None},
    {"EchoOffWithoutLineEnd", "@ECHO OFF\x1A", 9, 0, boot::TDoubt::None},
    {"ZarmoiniLoadedHigh", "@ECHO OFF\nLH /L:1 c:\\zarmo\\zarmoini\n", 10, 2,
     boot::TDoubt::None},
    {"ZarmowIsNotZarmoini", "C:\\ZARMOW.EXE 5.5\r\nC:\\ZARMOINI.COM\r\n", 0, 2,
     boot::TDoubt::None},
    {"LineTooLong", "@ECHO OFF\r\nECHO " + std::string(123, 'x'), 11, 0,
     boot::TDoubt::LongLine},
};

class ReadsBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ReadsBatch, FindsThePlaceAndZarmoini) {
  const BatchCase &c = GetParam();
  boot::TBatch batch;
  boot::ReadBatch({c.Text.data(), (uint16_t)c.Text.size()}, &batch);
  EXPECT_EQ(batch.InsertAt, c.InsertAt);
  EXPECT_EQ(batch.ComLine, c.ComLine);
  EXPECT_EQ(batch.Doubt, c.Doubt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadsBatch, ::testing::ValuesIn(kBatchCases),
                         [](const auto &info) { return info.param.Name; });

// What a status tool asks: FreeDOS's FDCONFIG.SYS beside a CONFIG.SYS it
// ignores, a start-up file per choice, and where ZARMOINI.COM runs.
std::map<std::string, std::string> sDisk;

bool ReadFromDisk(const char *path, char *buffer, uint16_t capacity,
                  uint16_t *length) {
  // The lookup is exact, case included, so the reader has to ask for the upper-case paths used as
  // keys.
  auto file = sDisk.find(path);
  *length = 0;
  if (file == sDisk.end())
    return false;
  *length = (uint16_t)std::min<size_t>(capacity, file->second.size());
  // copy adds no terminating null, so the reader must go by *length. A file longer than the buffer
  // would arrive cut and still count as read.
  file->second.copy(buffer, *length);
  return true;
}

TEST(ReadsBootFiles, AsTheRunningKernelReadsThem) {
  sDisk = {{"C:\\CONFIG.SYS", "SHELL=C:\\COMMAND.COM /P=C:\\DOS.BAT\r\n"},
           {"C:\\FDCONFIG.SYS",
            "1?SHELL=COMMAND.COM /P=C:\\ONE.BAT\r\n2?SHELL=COMMAND.COM /P\r\n"
            "1?DEVICE=C:\\ZARMO\\ZARMOINI.SYS\r\n"},
           {"C:\\ONE.BAT", "@ECHO OFF\r\nC:\\ZARMO\\ZARMOINI.COM\r\n"},
           {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n"}};
  char buffer[512];
  boot::TBootFiles files;
  boot::ReadBootFiles('C', kFreeDos, ReadFromDisk, buffer, sizeof buffer,
                      &files);
  EXPECT_STREQ(files.Config.Path, "C:\\FDCONFIG.SYS");
  // A wrong count stops the test here, before entries that were not filled in are looked at.
  ASSERT_EQ(files.Config.StartupCount, 2);
  EXPECT_STREQ(files.Config.Startups[0].Path, "C:\\ONE.BAT");
  EXPECT_EQ(files.ComLine[0], 2);
  EXPECT_STREQ(files.Config.Startups[1].Path, "C:\\AUTOEXEC.BAT");
  EXPECT_EQ(files.ComLine[1], 0);
  EXPECT_EQ(files.Config.SysLine, 3);
  EXPECT_TRUE(files.ConfigExists);
  EXPECT_TRUE(files.StartupExists[0] && files.StartupExists[1]);

  // The same files object is passed again without clearing, so the call must also replace what the
  // FreeDOS run left, such as two start-up files and a ComLine of 2.
  boot::ReadBootFiles('C', kMsDos, ReadFromDisk, buffer, sizeof buffer, &files);
  EXPECT_STREQ(files.Config.Path, "C:\\CONFIG.SYS");
  ASSERT_EQ(files.Config.StartupCount, 1);
  EXPECT_STREQ(files.Config.Startups[0].Path, "C:\\DOS.BAT");
  EXPECT_EQ(files.ComLine[0], 0);
  EXPECT_TRUE(files.ConfigExists);
  // The SHELL line names DOS.BAT, which is not in sDisk. The path is still reported, with the file
  // marked as missing and its ComLine 0.
  EXPECT_FALSE(files.StartupExists[0]);

  // Without a configuration file the kernel runs AUTOEXEC.BAT.
  sDisk.erase("C:\\CONFIG.SYS");
  // FDCONFIG.SYS is still in sDisk, so this also shows that the MS-DOS kernel does not fall back
  // to it.
  boot::ReadBootFiles('C', kMsDos, ReadFromDisk, buffer, sizeof buffer, &files);
  // The path is filled in even though the file is gone, so ConfigExists is what tells the two
  // situations apart.
  EXPECT_STREQ(files.Config.Path, "C:\\CONFIG.SYS");
  EXPECT_FALSE(files.ConfigExists);
  ASSERT_EQ(files.Config.StartupCount, 1);
  EXPECT_STREQ(files.Config.Startups[0].Path, "C:\\AUTOEXEC.BAT");
  EXPECT_TRUE(files.StartupExists[0]);
}

} // namespace
