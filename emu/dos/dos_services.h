// DOS on the emulated machine: the INT 21h functions programs use, the
// console with its scripted input and Ctrl-Break, the kernel's version and
// boot drive, and a program's end. Files go through DosFiles and memory
// through DosMemory.
#pragma once

#include <stdint.h>

#include <string>

#include "emu/dos/dos_files.h"
#include "emu/dos/dos_memory.h"
#include "emu/engine.h"
#include "emu/processor/processor.h"

namespace k6emu {
namespace detail {

class DosServices {
public:
  DosServices(Engine &engine, const Config &config, DosFiles &files,
              DosMemory &memory, Processor &processor)
      : engine_(engine), config_(config), files_(files), memory_(memory),
        processor_(processor) {}

  // INT 21h, with the registers as the program set them.
  void Call();
  // INT 20h and 4Ch end the program, but DOS halts instead when the
  // program corrupted the chain it must free.
  void Terminate(int code);
  // From now on INT 21h is INIT's subset: a driver's INIT runs.
  void EnterDriverInit() { driverInit_ = true; }

private:
  void Version();
  void ConsoleRead(uint16_t count, uint32_t linear);
  void BufferedInput(uint32_t linear);
  bool TakeBreak();
  void Finish(uint16_t error, uint16_t ax);
  void Answer(const DosAnswer &answer);
  std::string ReadPath(uint32_t linear, bool *ok) const;

  Engine &engine_;
  const Config &config_;
  DosFiles &files_;
  DosMemory &memory_;
  Processor &processor_;

  bool driverInit_ = false;
  unsigned consoleReads_ = 0;
  size_t nextLine_ = 0;
  std::string consoleRest_; // the part of a typed line not yet read
};

} // namespace detail
} // namespace k6emu
