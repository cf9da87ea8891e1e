// DOS's memory on the emulated machine: the chain of memory control blocks
// that DOS builds for a program's run, INT 21h 48h, 49h and 4Ah on it as
// MS-DOS runs them (first fit from the chain's start, so low memory first),
// and the check of every write the processor makes: a program owns its
// environment, its PSP's block and the blocks it allocated; a driver its
// image, the memory up to its end address, the request and DOS's stack.
// Writes the machine itself makes (uc_mem_write) are not seen by the hook.
#include "emu/dos/dos_memory.h"

#include <string.h>

namespace k6emu {
namespace detail {

namespace {

constexpr uint16_t kEnvParagraphs = kPspSegment - kEnvSegment - 1;
constexpr uint16_t kSystemOwner = 0x0008; // DOS's own blocks ("SC")
constexpr uint16_t kMcbDestroyed = 7, kNoMemory = 8, kBadBlock = 9;

// A fault's message gives a linear address, and as segment:offset below
// 1 MB, where a DOS programmer looks for it.
std::string Place(uint32_t linear) {
  std::string text = "linear 0x" + Hex(linear, 8);
  if (linear < 0x100000)
    text += " (" + Hex(linear >> 4, 4) + ":" + Hex(linear & 15, 4) + ")";
  return text;
}

} // namespace

// A memory control block's header holds its kind at 0, its owner at 1 and
// its size in paragraphs at 3, as DOS lays it out.
DosMemory::Mcb DosMemory::ReadMcb(uint16_t at) const {
  uint32_t linear = uint32_t(at) << 4;
  return Mcb{at, engine_.Memory()[linear], engine_.Word(linear + 1),
             engine_.Word(linear + 3)};
}

void DosMemory::PutMcb(const Mcb &mcb) {
  uint32_t linear = uint32_t(mcb.at) << 4;
  engine_.PutBytes(linear, &mcb.kind, 1);
  engine_.PutWord(linear + 1, mcb.owner);
  engine_.PutWord(linear + 3, mcb.size);
}

// The chain as DOS builds it for a program of block paragraphs: the
// environment, then (loaded high) free low memory and DOS's block over the
// adapter area up to the upper memory block, the program's block, and the
// free rest up to the end of memory. The program's name goes into its
// block's header, as DOS 4 and later put it there.
void DosMemory::PutChain(uint16_t block, const std::string &name) {
  const Layout &layout = engine_.layout();
  std::vector<Mcb> chain = {
      {kFirstMcb, 'M', layout.loadSegment, kEnvParagraphs}};
  if (layout.loadSegment != kPspSegment) {
    chain.push_back({kPspSegment - 1, 'M', 0, kTopSegment - 1 - kPspSegment});
    chain.push_back({kTopSegment - 1, 'M', kSystemOwner,
                     uint16_t(layout.loadSegment - 1 - kTopSegment)});
  }
  chain.push_back(
      {uint16_t(layout.loadSegment - 1), 'M', layout.loadSegment, block});
  uint16_t rest = uint16_t(layout.loadSegment + block);
  if (rest < layout.memoryTop)
    chain.push_back({rest, 'M', 0, uint16_t(layout.memoryTop - rest - 1)});
  chain.back().kind = 'Z';
  for (const Mcb &mcb : chain) {
    PutMcb(mcb);
    if (mcb.owner == 0)
      Fill(uint32_t(mcb.at + 1) << 4, uint32_t(mcb.Next()) << 4);
  }
  char program[8];
  memset(program, 0, sizeof program);
  memcpy(program, name.data(), std::min<size_t>(8, name.size()));
  engine_.PutBytes((uint32_t(layout.loadSegment) - 1) << 4 | 8, program, 8);
  uint8_t system[8] = {'S', 'C'};
  if (layout.loadSegment != kPspSegment)
    engine_.PutBytes(uint32_t(kTopSegment - 1) << 4 | 8, system, 8);
  chain_ = true;
  UpdateOwned();
}

// The walk DOS makes at each call: "" or how the chain is corrupted.
std::string DosMemory::ChainError() const {
  const Layout &layout = engine_.layout();
  for (uint16_t at = kFirstMcb;;) {
    if (at >= layout.memoryTop)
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
void DosMemory::Merge(Mcb *mcb) {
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
// the walk over the chain; the error DOS answers when there is none.
uint16_t DosMemory::FindBlock(uint16_t segment, Mcb *mcb) const {
  if (!ChainError().empty())
    return kMcbDestroyed;
  for (uint16_t at = kFirstMcb;; at = mcb->Next()) {
    *mcb = ReadMcb(at);
    if (uint16_t(at + 1) == segment)
      return 0;
    if (mcb->kind == 'Z')
      return kBadBlock;
  }
}

// 48h splits the first free block that is large enough, as MS-DOS's first fit
// does; when none is, it answers error 8 and the largest free block in BX.
DosAnswer DosMemory::Allocate(uint16_t paragraphs) {
  const Layout &layout = engine_.layout();
  if (!ChainError().empty())
    return {kMcbDestroyed};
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
        mcb.owner = layout.loadSegment;
        mcb.size = paragraphs;
        PutMcb(mcb);
        UpdateOwned();
        return {0, uint16_t(at + 1)};
      }
      largest = std::max(largest, mcb.size);
    }
    if (mcb.kind == 'Z')
      break;
    at = mcb.Next();
  }
  return {kNoMemory, 0, true, largest};
}

// 49h makes the block free; DOS joins free neighbours only on its later walks.
DosAnswer DosMemory::FreeBlock(uint16_t segment) {
  Mcb mcb;
  if (uint16_t error = FindBlock(segment, &mcb))
    return {error};
  mcb.owner = 0;
  PutMcb(mcb);
  UpdateOwned();
  return {0, uint16_t(engine_.Reg(UC_X86_REG_AX))};
}

// 4Ah shrinks the block, leaving a free one after it, or grows it into the free
// blocks after it. When they are too small, MS-DOS (2.1 to 6.0) makes the block
// as large as it can and answers error 8 with that size.
DosAnswer DosMemory::Resize(uint16_t segment, uint16_t paragraphs) {
  Mcb mcb;
  if (uint16_t error = FindBlock(segment, &mcb))
    return {error};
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
  return {error, uint16_t(engine_.Reg(UC_X86_REG_AX)), error != 0, paragraphs};
}

// A driver has no chain, so only a program's run can find one corrupted.
std::string DosMemory::Corruption() const { return chain_ ? ChainError() : ""; }

// Fill's bytes stand for what the memory held before DOS handed it over.
void DosMemory::Fill(uint32_t begin, uint32_t end) {
  end = std::min(end, kMemorySize);
  if (begin < end)
    memset(engine_.Memory() + begin, engine_.config().Fill, end - begin);
}

// A fixed range stays owned whatever the chain says.
void DosMemory::Own(uint32_t begin, uint32_t end) {
  alsoOwned_.push_back({begin, end});
}

// The program or driver owns its blocks in the chain and the fixed ranges
// (Own); the write check reads the result byte by byte.
void DosMemory::UpdateOwned() {
  const Layout &layout = engine_.layout();
  owned_.assign(layout.mapped, 0);
  for (const auto &range : alsoOwned_) {
    uint32_t end = std::min(range.second, layout.mapped);
    if (range.first < end)
      memset(owned_.data() + range.first, 1, end - range.first);
  }
  if (!chain_)
    return;
  for (uint16_t at = kFirstMcb;;) {
    Mcb mcb = ReadMcb(at);
    if ((mcb.kind != 'M' && mcb.kind != 'Z') || at >= layout.memoryTop)
      return;
    if (mcb.owner == layout.loadSegment)
      memset(owned_.data() + (uint32_t(at + 1) << 4), 1,
             std::min<uint32_t>(uint32_t(mcb.size) << 4,
                                layout.mapped - (uint32_t(at + 1) << 4)));
    if (mcb.kind == 'Z')
      return;
    at = mcb.Next();
  }
}

// The write hook ends the run at a write the processor makes outside what is
// owned, because on a real machine that write corrupts DOS or another program.
// The BIOS's own code in ROM (its INT 08h counting the ticks in its data area)
// writes where it likes.
void DosMemory::Write(uint32_t address, int size) {
  if (engine_.Stopped() || engine_.Current() - kStubLinear < 0x10000)
    return;
  for (int i = 0; i < size; ++i) {
    uint32_t at = address + uint32_t(i);
    if (at < owned_.size() && !owned_[at]) {
      engine_.Stop(Outcome::MemoryFault,
                   "a write to " + Place(at) + ", " + WhatLies(at) + ", at " +
                       engine_.Where(engine_.Current()) + ": not memory the " +
                       (chain_ ? "program" : "driver") + " owns");
      return;
    }
  }
}

// A block is named by its owner, and the program's own by their place.
std::string DosMemory::BlockName(const Mcb &mcb) const {
  const Layout &layout = engine_.layout();
  if (mcb.owner == 0)
    return "free memory";
  if (mcb.owner == kSystemOwner)
    return "DOS's own block";
  if (mcb.owner != layout.loadSegment)
    return "memory of the program at " + Hex(mcb.owner, 4);
  if (mcb.at == kFirstMcb)
    return "the program's environment";
  if (mcb.at + 1 == layout.loadSegment)
    return "the program's block";
  return "a block the program allocated";
}

// What lies at a linear address, for a write's fault.
std::string DosMemory::WhatLies(uint32_t linear) const {
  const Layout &layout = engine_.layout();
  if (linear < 0x400)
    return "the interrupt vector table";
  if (linear < 0x500)
    return "the BIOS data area";
  if (layout.emm && linear >> 4 == kEmmSegment)
    return "the EMS driver's header";
  if (!chain_ && linear >> 4 >> 8 == kDosSegment >> 8) {
    uint32_t offset = linear - (uint32_t(kDosSegment) << 4);
    return offset < 0x40    ? "DOS's memory past the request header"
           : offset < 0x180 ? "the DEVICE= text DOS passes"
           : offset < 0x200 ? "DOS's far calls to the driver"
                            : "DOS's stack";
  }
  uint32_t end =
      Engine::Linear(uint16_t(driverEnd_ >> 16), uint16_t(driverEnd_));
  if (!chain_ && linear >= end && (linear < 0xA0000 || layout.InUmb(linear)))
    return "memory at or above the end address " + Hex(driverEnd_ >> 16, 4) +
           ":" + Hex(driverEnd_ & 0xFFFF, 4) + " in the INIT request";
  if (linear >= kServerPage)
    return "the VCPI server's page";
  if (linear >= 0x100000)
    return "the HMA";
  if (linear >= 0xF0000)
    return "the BIOS ROM";
  if (linear >= 0xA0000 && !layout.InUmb(linear))
    return linear < 0xC0000 ? "video memory" : "the adapter ROM area";
  if (chain_ && linear >= uint32_t(kFirstMcb) << 4) {
    uint16_t paragraph = uint16_t(linear >> 4);
    Mcb previous;
    for (uint16_t at = kFirstMcb; at < layout.memoryTop;) {
      Mcb mcb = ReadMcb(at);
      if (paragraph == at)
        return at == kFirstMcb ? "the memory control block of the "
                                 "program's environment"
               : previous.at + 1 == layout.loadSegment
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
