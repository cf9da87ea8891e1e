// Config::LoadHigh loads a program or driver into the upper memory block
// checked and mapped here. As under JEMMEX, the memory manager maps its pages
// from memory above 1 MB: the UMB runs from the page that holds the block's
// memory control block (LoadHigh - 1) to EFFFFh, and its first page is
// physically at kUmbPhysical. Virtual-8086 mode runs as real mode here, without
// paging, so unicorn maps the UMB's host memory twice: at its linear window for
// real mode and at its physical address for the client's page tables in
// protected mode. Physically, the linear window holds nothing: the VCPI
// server's reads of CR3 and the directory entry say so.
#include "emu/machine_impl.h"

namespace k6emu {
namespace detail {

// Loaded high needs a memory manager and a segment in upper memory.
bool Machine::CheckLoadHigh() {
  uint16_t segment = config_.LoadHigh;
  if (segment == 0)
    return true;
  if (!layout_.v86)
    return Fail(Outcome::LoadError,
                "loading high needs a memory manager (Cpu.Virtual86) that "
                "maps an upper memory block");
  if (segment <= kTopSegment || segment >= kUmbTop)
    return Fail(Outcome::LoadError,
                "segment " + Hex(segment, 4) +
                    "h is not in upper memory (A001h to EFFFh)");
  return true;
}

bool Machine::MapUpperMemory() {
  if (!layout_.umbStart)
    return true;
  if (uc_mem_map_ptr(uc_, kUmbPhysical, (kUmbTop << 4) - layout_.umbStart,
                     UC_PROT_ALL, mem_ + layout_.umbStart) != UC_ERR_OK)
    return Fail(Outcome::LoadError,
                "unicorn: cannot map the upper memory block");
  return true;
}

} // namespace detail
} // namespace k6emu
