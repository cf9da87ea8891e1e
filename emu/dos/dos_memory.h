// DOS's memory: the chain of memory control blocks that DOS builds for a
// program's run, INT 21h 48h, 49h and 4Ah on it, the memory a program or
// driver owns, and the check of every write the processor makes there.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "emu/engine.h"

namespace k6emu {
namespace detail {

// What a memory call of DOS answers: its error (0 clears CF), AX when there
// is none, and BX when hasBx is set (a size that did not fit).
struct DosAnswer {
  uint16_t error = 0;
  uint16_t ax = 0;
  bool hasBx = false;
  uint16_t bx = 0;
};

class DosMemory {
public:
  explicit DosMemory(Engine &engine) : engine_(engine) {}

  // A program's run gets the chain for its block of paragraphs, with its name
  // in the block's header, as DOS 4 and later put it there.
  void PutChain(uint16_t block, const std::string &name);
  // A driver's run has no chain; its end address (SEG << 16 | OFF) names
  // the memory past it in a fault's message.
  void SetDriverEnd(uint32_t end) { driverEnd_ = end; }
  uint32_t DriverEnd() const { return driverEnd_; }

  // Fills [begin, end) with Config::Fill, which stands for what the memory DOS
  // hands over held before.
  void Fill(uint32_t begin, uint32_t end);
  // A fixed range [begin, end) that the program or driver owns; then
  // UpdateOwned takes it in.
  void Own(uint32_t begin, uint32_t end);
  void UpdateOwned();

  // INT 21h 48h, 49h and 4Ah answer here; the caller puts the answer into
  // the registers.
  DosAnswer Allocate(uint16_t paragraphs);
  DosAnswer FreeBlock(uint16_t segment);
  DosAnswer Resize(uint16_t segment, uint16_t paragraphs);
  // How the chain is corrupted when the program ends, or empty.
  std::string Corruption() const;

  // The write hook, over all memory the processor writes.
  static void OnWrite(uc_engine *, uc_mem_type, uint64_t address, int size,
                      int64_t, void *self) {
    static_cast<DosMemory *>(self)->Write(uint32_t(address), size);
  }

private:
  struct Mcb {
    uint16_t at = 0; // the paragraph of the block's header
    uint8_t kind = 0;
    uint16_t owner = 0, size = 0;
    uint16_t Next() const { return uint16_t(at + size + 1); }
  };

  void Write(uint32_t address, int size);
  Mcb ReadMcb(uint16_t at) const;
  void PutMcb(const Mcb &mcb);
  std::string ChainError() const;
  void Merge(Mcb *mcb);
  uint16_t FindBlock(uint16_t segment, Mcb *mcb) const;
  std::string WhatLies(uint32_t linear) const;
  std::string BlockName(const Mcb &mcb) const;

  Engine &engine_;
  // A program's run has a chain; per byte, whether the program or driver
  // owns it.
  bool chain_ = false;
  std::vector<uint8_t> owned_;
  std::vector<std::pair<uint32_t, uint32_t>> alsoOwned_; // [begin, end)
  uint32_t driverEnd_ = 0;
};

} // namespace detail
} // namespace k6emu
