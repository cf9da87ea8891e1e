// DOS's memory on the emulated machine: the chain of memory control blocks
// that DOS builds for a program's run, INT 21h 48h, 49h and 4Ah on it as
// MS-DOS runs them (first fit from the chain's start, so low memory first),
// and the check of every write the processor makes: a program owns its
// environment, its PSP's block and the blocks it allocated; a driver its
// image, the memory up to its end address, the request and DOS's stack.
// Writes the machine itself makes (uc_mem_write) are not seen by the hook.
#include "emu/machine_impl.h"

#include <string.h>

namespace k6emu {
namespace detail {

namespace {

constexpr uint16_t kEnvParagraphs = kPspSegment - kEnvSegment - 1;
constexpr uint16_t kSystemOwner = 0x0008; // DOS's own blocks ("SC")
constexpr uint16_t kMcbDestroyed = 7, kNoMemory = 8, kBadBlock = 9;

// A linear address, and as segment:offset below 1 MB.
std::string Place(uint32_t linear) {
  std::string text = "linear 0x" + Hex(linear, 8);
  if (linear < 0x100000)
    text += " (" + Hex(linear >> 4, 4) + ":" + Hex(linear & 15, 4) + ")";
  return text;
}

} // namespace

Machine::Mcb Machine::ReadMcb(uint16_t at) const {
  uint32_t linear = uint32_t(at) << 4;
  return Mcb{at, mem_[linear], Word(linear + 1), Word(linear + 3)};
}

void Machine::PutMcb(const Mcb &mcb) {
  uint32_t linear = uint32_t(mcb.at) << 4;
  PutBytes(linear, &mcb.kind, 1);
  PutWord(linear + 1, mcb.owner);
  PutWord(linear + 3, mcb.size);
}

// The chain as DOS builds it for a program of block paragraphs: the
// environment, then (loaded high) free low memory and DOS's block over the
// adapter area up to the upper memory block, the program's block, and the
// free rest up to the end of memory. The program's name goes into its
// block's header, as DOS 4 and later put it there.
void Machine::PutChain(uint16_t block, const std::string &name) {
  std::vector<Mcb> chain = {
      {kFirstMcb, 'M', layout_.loadSegment, kEnvParagraphs}};
  if (layout_.loadSegment != kPspSegment) {
    chain.push_back({kPspSegment - 1, 'M', 0, kTopSegment - 1 - kPspSegment});
    chain.push_back({kTopSegment - 1, 'M', kSystemOwner,
                     uint16_t(layout_.loadSegment - 1 - kTopSegment)});
  }
  chain.push_back(
      {uint16_t(layout_.loadSegment - 1), 'M', layout_.loadSegment, block});
  uint16_t rest = uint16_t(layout_.loadSegment + block);
  if (rest < layout_.memoryTop)
    chain.push_back({rest, 'M', 0, uint16_t(layout_.memoryTop - rest - 1)});
  chain.back().kind = 'Z';
  for (const Mcb &mcb : chain) {
    PutMcb(mcb);
    if (mcb.owner == 0)
      FillMemory(uint32_t(mcb.at + 1) << 4, uint32_t(mcb.Next()) << 4);
  }
  char program[8];
  memset(program, 0, sizeof program);
  memcpy(program, name.data(), std::min<size_t>(8, name.size()));
  PutBytes((uint32_t(layout_.loadSegment) - 1) << 4 | 8, program, 8);
  uint8_t system[8] = {'S', 'C'};
  if (layout_.loadSegment != kPspSegment)
    PutBytes(uint32_t(kTopSegment - 1) << 4 | 8, system, 8);
  chain_ = true;
  UpdateOwned();
}

// The walk DOS makes at each call: "" or how the chain is corrupted.
std::string Machine::ChainError() const {
  for (uint16_t at = kFirstMcb;;) {
    if (at >= layout_.memoryTop)
      return "the chain runs past the end of memory at " + Hex(at, 4) + ":0000";
    Mcb mcb = ReadMcb(at);
    if (mcb.kind == 'Z')
      return "";
    if (mcb.kind != 'M')
      return "the block at " + Hex(at, 4) + ":0000 has the signature " +
             Hex(mcb.kind, 2) + "h, neither 'M' nor 'Z'";
    if (mcb.Next() <= at)
      return "the block at " + Hex(at, 4) + ":0000 wraps around";
    at = mcb.Next();
  }
}

// Joins the free blocks after a free one to it, as DOS does on its walks.
void Machine::Merge(Mcb *mcb) {
  while (mcb->kind == 'M') {
    Mcb next = ReadMcb(mcb->Next());
    if (next.owner != 0 || uint32_t(mcb->size) + next.size + 1 > 0xFFFF)
      break;
    mcb->size = uint16_t(mcb->size + next.size + 1);
    mcb->kind = next.kind;
  }
  PutMcb(*mcb);
}

// The block whose memory starts at segment, as 49h and 4Ah take it, after
// the walk over the chain; false once the call has answered its error.
bool Machine::FindBlock(uint16_t segment, Mcb *mcb) {
  if (!ChainError().empty()) {
    Finish(kMcbDestroyed, 0);
    return false;
  }
  for (uint16_t at = kFirstMcb;; at = mcb->Next()) {
    *mcb = ReadMcb(at);
    if (uint16_t(at + 1) == segment)
      return true;
    if (mcb->kind == 'Z') {
      Finish(kBadBlock, 0);
      return false;
    }
  }
}

// 48h: the first free block large enough, split; or error 8 and the
// largest free block in BX.
void Machine::Allocate(uint16_t paragraphs) {
  if (!ChainError().empty()) {
    Finish(kMcbDestroyed, 0);
    return;
  }
  uint16_t largest = 0;
  for (uint16_t at = kFirstMcb;;) {
    Mcb mcb = ReadMcb(at);
    if (mcb.owner == 0) {
      Merge(&mcb);
      if (mcb.size >= paragraphs) {
        if (mcb.size > paragraphs) {
          PutMcb({uint16_t(at + paragraphs + 1), mcb.kind, 0,
                  uint16_t(mcb.size - paragraphs - 1)});
          mcb.kind = 'M';
        }
        mcb.owner = layout_.loadSegment;
        mcb.size = paragraphs;
        PutMcb(mcb);
        UpdateOwned();
        Finish(0, uint16_t(at + 1));
        return;
      }
      largest = std::max(largest, mcb.size);
    }
    if (mcb.kind == 'Z')
      break;
    at = mcb.Next();
  }
  Finish(kNoMemory, 0);
  SetReg(UC_X86_REG_BX, largest);
}

// 49h: the block becomes free.
void Machine::FreeBlock(uint16_t segment) {
  Mcb mcb;
  if (!FindBlock(segment, &mcb))
    return;
  mcb.owner = 0;
  PutMcb(mcb);
  UpdateOwned();
  Finish(0, uint16_t(Reg(UC_X86_REG_AX)));
}

// 4Ah: shrinks the block, leaving a free one after it, or grows it into
// the free blocks after it. When they are too small, MS-DOS (2.1 to 6.0)
// makes the block as large as it can and answers error 8 with that size.
void Machine::Resize(uint16_t segment, uint16_t paragraphs) {
  Mcb mcb;
  if (!FindBlock(segment, &mcb))
    return;
  if (paragraphs > mcb.size && mcb.kind == 'M') {
    Mcb next = ReadMcb(mcb.Next());
    if (next.owner == 0) {
      Merge(&next);
      uint32_t joined = uint32_t(mcb.size) + next.size + 1;
      if (joined <= 0xFFFF) {
        mcb.size = uint16_t(joined);
        mcb.kind = next.kind;
      }
    }
  }
  uint16_t error = 0;
  if (paragraphs > mcb.size) {
    error = kNoMemory;
    paragraphs = mcb.size;
  } else if (paragraphs < mcb.size) {
    Mcb rest{uint16_t(mcb.at + paragraphs + 1), mcb.kind, 0,
             uint16_t(mcb.size - paragraphs - 1)};
    Merge(&rest);
    mcb.kind = 'M';
  }
  mcb.size = paragraphs;
  PutMcb(mcb);
  UpdateOwned();
  Finish(error, uint16_t(Reg(UC_X86_REG_AX)));
  if (error)
    SetReg(UC_X86_REG_BX, paragraphs);
}

// INT 20h and 4Ch: DOS frees the program's blocks on the way out, and
// halts on a chain it finds corrupted.
void Machine::Terminate(int code) {
  std::string why = chain_ ? ChainError() : "";
  if (!why.empty()) {
    Stop(Outcome::MemoryFault,
         "the memory control block chain is corrupted when the program "
         "ends at " +
             Where(last_) + ": " + why +
             "; DOS halts with \"Memory allocation error\"");
    return;
  }
  Exit(code);
}

void Machine::FillMemory(uint32_t begin, uint32_t end) {
  end = std::min(end, kMemorySize);
  if (begin < end)
    memset(mem_ + begin, config_.Fill, end - begin);
}

void Machine::Own(uint32_t begin, uint32_t end) {
  alsoOwned_.push_back({begin, end});
}

// What the program or driver owns: its blocks in the chain and the fixed
// ranges (Own).
void Machine::UpdateOwned() {
  owned_.assign(layout_.mapped, 0);
  for (const auto &range : alsoOwned_) {
    uint32_t end = std::min(range.second, layout_.mapped);
    if (range.first < end)
      memset(owned_.data() + range.first, 1, end - range.first);
  }
  if (!chain_)
    return;
  for (uint16_t at = kFirstMcb;;) {
    Mcb mcb = ReadMcb(at);
    if ((mcb.kind != 'M' && mcb.kind != 'Z') || at >= layout_.memoryTop)
      return;
    if (mcb.owner == layout_.loadSegment)
      memset(owned_.data() + (uint32_t(at + 1) << 4), 1,
             std::min<uint32_t>(uint32_t(mcb.size) << 4,
                                layout_.mapped - (uint32_t(at + 1) << 4)));
    if (mcb.kind == 'Z')
      return;
    at = mcb.Next();
  }
}

// The write hook: a write the processor makes outside what is owned ends
// the run. The BIOS's own code in ROM (its INT 08h counting the ticks in
// its data area) writes where it likes.
void Machine::Write(uint32_t address, int size) {
  if (stopped_ || last_ - kStubLinear < 0x10000)
    return;
  for (int i = 0; i < size; ++i) {
    uint32_t at = address + uint32_t(i);
    if (at < owned_.size() && !owned_[at]) {
      Stop(Outcome::MemoryFault, "a write to " + Place(at) + ", " +
                                     WhatLies(at) + ", at " + Where(last_) +
                                     ": not memory the " +
                                     (chain_ ? "program" : "driver") + " owns");
      return;
    }
  }
}

std::string Machine::BlockName(const Mcb &mcb) const {
  if (mcb.owner == 0)
    return "free memory";
  if (mcb.owner == kSystemOwner)
    return "DOS's own block";
  if (mcb.owner != layout_.loadSegment)
    return "memory of the program at " + Hex(mcb.owner, 4);
  if (mcb.at == kFirstMcb)
    return "the program's environment";
  if (mcb.at + 1 == layout_.loadSegment)
    return "the program's block";
  return "a block the program allocated";
}

// What lies at a linear address, for a write's fault.
std::string Machine::WhatLies(uint32_t linear) const {
  if (linear < 0x400)
    return "the interrupt vector table";
  if (linear < 0x500)
    return "the BIOS data area";
  if (layout_.emm && linear >> 4 == kEmmSegment)
    return "the EMS driver's header";
  if (!chain_ && linear >> 4 >> 8 == kDosSegment >> 8) {
    uint32_t offset = linear - (uint32_t(kDosSegment) << 4);
    return offset < 0x40    ? "DOS's memory past the request header"
           : offset < 0x180 ? "the DEVICE= text DOS passes"
           : offset < 0x200 ? "DOS's far calls to the driver"
                            : "DOS's stack";
  }
  uint32_t end = Linear(uint16_t(deviceEnd_ >> 16), uint16_t(deviceEnd_));
  if (!chain_ && linear >= end && (linear < 0xA0000 || layout_.InUmb(linear)))
    return "memory at or above the end address " + Hex(deviceEnd_ >> 16, 4) +
           ":" + Hex(deviceEnd_ & 0xFFFF, 4) + " in the INIT request";
  if (linear >= kServerPage)
    return "the VCPI server's page";
  if (linear >= 0x100000)
    return "the HMA";
  if (linear >= 0xF0000)
    return "the BIOS ROM";
  if (linear >= 0xA0000 && !layout_.InUmb(linear))
    return linear < 0xC0000 ? "video memory" : "the adapter ROM area";
  if (chain_ && linear >= uint32_t(kFirstMcb) << 4) {
    uint16_t paragraph = uint16_t(linear >> 4);
    Mcb previous;
    for (uint16_t at = kFirstMcb; at < layout_.memoryTop;) {
      Mcb mcb = ReadMcb(at);
      if (paragraph == at)
        return at == kFirstMcb ? "the memory control block of the "
                                 "program's environment"
               : previous.at + 1 == layout_.loadSegment
                   ? "the memory control block after the program's block"
                   : "the memory control block of " + BlockName(mcb);
      if (paragraph < mcb.Next())
        return BlockName(mcb);
      if (mcb.kind != 'M')
        break;
      previous = mcb;
      at = mcb.Next();
    }
  }
  return "DOS's own memory";
}

} // namespace detail
} // namespace k6emu
