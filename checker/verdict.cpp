#include "checker/verdict.h"

#include "checker/line.h"
#include "checker/processor.h"

// Tells whether the block is on: by the register where it was read, and
// elsewhere by the control port answering at the files' base.
static bool BlockOn(const TStatus &status) {
  return status.EpmrRead ? status.Epmr & 1 : status.Port != kNothingAnswers;
}

// Names the first cause of a block that is off where the register could
// not be read. In a Windows DOS box ZARMOINI ran before Windows or not at
// all; under a manager without VCPI only ZARMOINI.SYS, loaded before it,
// can have switched the block on.
static const char *OffWithoutRegister(const TStatus &status, bool started) {
  if (status.Mode == platform::Mode::Windows)
    return started ? "ZARMOINI failed at boot" : "ZARMOINI did not run at boot";
  return status.BootLoadsSys ? "ZARMOINI.SYS failed at boot"
                             : "no ZARMOINI.SYS above the memory manager";
}

// Writes the verdict and returns its exit code. The first cause that holds
// decides, in the order a user mends them: the processor, the files'
// bases, the block, the files' presence.
Verdict ReportVerdict(const TStatus &status) {
  const TFiles &files = status.Files;
  if (!status.K6) {
    Say(VERDICT TEXT ": the tools change nothing here" CRLF, kNotK6);
    return kNoK6;
  }
  if (files.HasLowBase) {
    Say(VERDICT "the tools refuse a base below " HEX4 ": patch again with" CRLF
                "\tZARMPTCH, with a base of " HEX4 " or above, and reboot" CRLF,
        kLowestIoBase, kLowestIoBase);
    return kRepatch;
  }
  bool elsewhere = status.EpmrRead && (status.Epmr & 1) && files.Found &&
                   files.Reference != IoBaseOf((uint16_t)status.Epmr);
  if (!files.Agree || elsewhere) {
    Say(MISMATCH TEXT CRLF VERDICT "bases disagree: patch all three "
                                   "files alike with ZARMPTCH" CRLF
                                   "\tand reboot" CRLF,
        files.Agree ? "the files' base is not the block's"
                    : "the files' bases differ");
    return kRepatch;
  }
  if (!BlockOn(status)) {
    // The boot files tell a ZARMOINI that is missing from them from one
    // that is there and failed.
    bool started = status.BootLoadsSys || status.BootStartsCom;
    if (status.EpmrRead)
      Say(VERDICT "block off: ZARMOINI " TEXT CRLF "\t" TEXT CRLF,
          started ? "is in the boot files but failed at boot,"
                  : "did not run at boot: no boot file starts it;",
          started ? "or ZARMO ran since" : "ZARMOSET /I puts it in");
    else
      // Without the register, nothing answering here may also mean the
      // block is on at another base, which only ZARMOINI.SYS's argument
      // can have chosen.
      Say(VERDICT
          "block off at " HEX4 ": " TEXT "," CRLF
          "\tor ZARMOINI.SYS was loaded with another base than the files'" CRLF,
          status.PortBase, OffWithoutRegister(status, started));
    return kBlockOff;
  }
  if (!files.Found) {
    Say(VERDICT "the block is on at " HEX4 ", but none of the files was "
                "found" CRLF
                "\tto check against it: keep ZARMOCHK.EXE beside them" CRLF,
        status.PortBase);
    return kNoFiles;
  }
  Say(VERDICT "ready: the block is on at the files' base" CRLF);
  return kReady;
}
