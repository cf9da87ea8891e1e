// Loading a config.sys driver instead of a program: DOS's part of a
// DEVICE= line. The image goes to offset 0 of a paragraph unrelocated, the
// INIT request and the line's text go to DOS's own segment, and DOS
// far-calls the strategy routine with ES:BX at the request, then the
// interrupt routine. What the driver leaves in the request decides what
// DOS keeps of it. The machine runs each routine; this part sets up the
// call and judges what came back.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emu/dos/dos_files.h"
#include "emu/dos/dos_memory.h"
#include "emu/engine.h"

namespace k6emu {
namespace detail {

class DriverLoader {
public:
  DriverLoader(Engine &engine, const Config &config, DosFiles &files,
               DosMemory &memory)
      : engine_(engine), config_(config), files_(files), memory_(memory) {}

  // Puts the image, its DEVICE= text and the INIT request into memory; the
  // reason it cannot, or empty.
  std::string Place(const std::string &driverPath, const std::string &arguments,
                    const std::vector<uint8_t> &image);
  // Sets up a far call to the routine at offset in the driver, with ES:BX
  // at the request and every other register set apart from its
  // neighbours; the linear address where the run starts.
  uint32_t Call(uint16_t offset);
  // The code hook's part while a routine runs: false at its return, where
  // the engine stops. Returned tells whether it did.
  // It runs at every instruction, so it stays inline; the far call's
  // return address ends the routine before the HLT after it runs.
  bool Step(uint32_t address) {
    if (returnAt_ == UINT32_MAX)
      return true;
    if (address == returnAt_) {
      returned_ = true;
      uc_emu_stop(engine_.Unicorn());
      return false;
    }
    TrackStack();
    return true;
  }
  bool Returned() const { return returned_; }
  // After a routine returned, CheckRegisters notes each register that did not
  // come back.
  void CheckRegisters(const char *routine);
  // After both calls ReadRequest reads the request as the driver left it, and
  // sets the outcome.
  void ReadRequest();
  // The bytes of DOS's stack the calls used, into the result.
  void End();

private:
  void TrackStack();

  Engine &engine_;
  const Config &config_;
  DosFiles &files_;
  DosMemory &memory_;

  // While a routine runs the loader keeps where its far call returns to,
  // whether it has, the lowest SP seen on DOS's stack and the registers it was
  // called with.
  uint32_t returnAt_ = UINT32_MAX;
  bool returned_ = false;
  uint16_t lowestSp_ = 0xFFFF;
  uint32_t regs_[8] = {};
  uint16_t segments_[6] = {};
  unsigned calls_ = 0; // driver routines called
  std::string broken_; // the rules of DOS the driver broke, "; " between
};

} // namespace detail
} // namespace k6emu
