// Loading a config.sys driver instead of a program: DOS's part of a
// DEVICE= line. The image goes to offset 0 of a paragraph unrelocated, the
// INIT request and the line's text go to DOS's own segment, and DOS
// far-calls the strategy routine with ES:BX at the request, then the
// interrupt routine. What the driver leaves in the request decides what
// DOS keeps of it.
#include "emu/machine_impl.h"
#include "emu/vcpi_tables.h"

#include <ctype.h>
#include <string.h>

namespace k6emu {
namespace detail {

namespace {

// Offsets in DOS's segment: the request, the text after DEVICE=, the
// far-call stubs and the stack the calls run on, up to its top.
constexpr uint16_t kRequest = 0x0000, kText = 0x0040, kStub = 0x0180,
                   kStack = 0x0200, kStackTop = 0x0400;
constexpr uint8_t kRequestLength = 0x19; // up to the DOS 4 message flag
constexpr uint16_t kDone = 0x0100;

const char *const kReg32Names[8] = {"EAX", "ECX", "EDX", "EBX",
                                    "ESP", "EBP", "ESI", "EDI"};
const int kSegments[6] = {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES,
                          UC_X86_REG_SS, UC_X86_REG_FS, UC_X86_REG_GS};
const char *const kSegmentNames[6] = {"CS", "DS", "ES", "SS", "FS", "GS"};

} // namespace

bool Machine::LoadDriver(const std::string &driverPath,
                         const std::string &arguments,
                         std::vector<uint8_t> *image) {
  if (!CheckFolders() || !GiveAttributes() || !CheckLoadHigh() ||
      !ReadImage(driverPath, 0xFFF0, image) || !StartEngine())
    return false;
  if (image->size() < 18)
    return Fail(Outcome::LoadError,
                driverPath + " is too short for a device header");
  std::string text =
      DeviceText(config_.DeviceForm, files_.DosPath(driverPath), arguments);
  if (text.size() > size_t(kStub - kText))
    return Fail(Outcome::LoadError, "the DEVICE= text is too long");
  uint32_t load = Linear(layout_.loadSegment, 0);
  memcpy(mem_ + load, image->data(), image->size());
  memcpy(mem_ + Linear(kDosSegment, kText), text.data(), text.size());

  // The driver owns its image and its memory up to the end address, which
  // holds what DOS leaves there; on DOS's side the request and the stack.
  uint32_t deviceEnd = config_.DeviceEnd != kDefaultDeviceEnd
                           ? config_.DeviceEnd
                           : uint32_t(layout_.memoryTop) << 16;
  memory_.SetDriverEnd(deviceEnd);
  uint32_t end = Linear(uint16_t(deviceEnd >> 16), uint16_t(deviceEnd));
  uint32_t imageEnd = load + uint32_t(image->size());
  memory_.Fill(imageEnd, end);
  memory_.Own(load, std::max(imageEnd, end));
  memory_.Own(Linear(kDosSegment, kRequest),
              Linear(kDosSegment, kRequestLength));
  memory_.Own(Linear(kDosSegment, kStack), Linear(kDosSegment, kStackTop));
  memory_.UpdateOwned();

  uint32_t request = Linear(kDosSegment, kRequest);
  mem_[request] = kRequestLength; // command 00h (INIT), the rest 0
  // In: the end of the memory the driver may use, and the text.
  PutWord(request + 0x0E, uint16_t(deviceEnd));
  PutWord(request + 0x10, uint16_t(deviceEnd >> 16));
  PutWord(request + 0x12, kText);
  PutWord(request + 0x14, kDosSegment);
  mem_[request + 0x16] = 3; // D:, the first free drive
  return true;
}

// A far call to the routine at offset in the driver, with ES:BX at the
// request and every other register set apart from its neighbours; false
// when the run ended inside it. A register that does not come back is
// noted in broken_. Each call has a stub of its own: unicorn keeps the
// code it has translated.
bool Machine::CallDriver(const char *routine, uint16_t offset) {
  const uint8_t stub[8] = {0x9A,
                           uint8_t(offset),
                           uint8_t(offset >> 8),
                           uint8_t(layout_.loadSegment),
                           uint8_t(layout_.loadSegment >> 8),
                           0xF4};
  uint16_t at = uint16_t(kStub + calls_++ * sizeof stub);
  PutBytes(Linear(kDosSegment, at), stub, sizeof stub);
  uint32_t regs[8];
  for (int i = 0; i < 8; ++i)
    regs[i] = kJunk[i] << 16 | (0x1111u * (i + 1));
  regs[3] = kJunk[3] << 16 | kRequest;  // EBX
  regs[4] = kJunk[4] << 16 | kStackTop; // ESP
  const uint16_t segments[6] = {kDosSegment, kDosSegment, kDosSegment,
                                kDosSegment, 0x0070,      0x0040};
  for (int i = 0; i < 8; ++i)
    SetReg(kReg32[i], regs[i]);
  for (int i = 0; i < 6; ++i)
    SetReg(kSegments[i], segments[i]);
  SetReg(UC_X86_REG_EFLAGS, 0x0202);
  returnAt_ = Linear(kDosSegment, uint16_t(at + 5));
  returned_ = false;
  if (!Execute(Linear(kDosSegment, at))) {
    if (result_.Outcome == Outcome::Exited) {
      result_.Outcome = Outcome::DeviceFailed;
      result_.Message = std::string("the ") + routine +
                        " routine ended as a program does (INT 20h)";
    }
    return false;
  }
  auto changed = [&](const char *name, uint32_t before, uint32_t after,
                     int digits) {
    broken_ += std::string(broken_.empty() ? "" : "; ") + "the " + routine +
               " routine changed " + name + " from 0x" + Hex(before, digits) +
               " to 0x" + Hex(after, digits);
  };
  for (int i = 0; i < 8; ++i)
    if (Reg(kReg32[i]) != regs[i])
      changed(kReg32Names[i], regs[i], Reg(kReg32[i]), 8);
  for (int i = 0; i < 6; ++i)
    if (uint16_t(Reg(kSegments[i])) != segments[i])
      changed(kSegmentNames[i], segments[i], Reg(kSegments[i]), 4);
  return true;
}

// DOS 3.3 and later drop a driver whose break address is its own load
// address (offset 0); otherwise they keep the memory below the break.
void Machine::ReadRequest() {
  uint32_t request = Linear(kDosSegment, kRequest);
  DeviceInit &device = result_.Device;
  device.Status = Word(request + 3);
  device.Units = mem_[request + 0x0D];
  uint16_t offset = Word(request + 0x0E), segment = Word(request + 0x10);
  device.BreakAddress = uint32_t(segment) << 16 | offset;
  std::string broken = broken_;
  auto note = [&](const std::string &what) {
    broken += (broken.empty() ? "" : "; ") + what;
  };
  if (!(device.Status & kDone))
    note("the done bit of the status (0x" + Hex(device.Status, 4) +
         ") is clear");
  uint32_t load = Linear(layout_.loadSegment, 0), end = Linear(segment, offset);
  if (segment != layout_.loadSegment || offset != 0) {
    if (end < load)
      note("the break address " + Hex(segment, 4) + ":" + Hex(offset, 4) +
           " lies below the load address");
    else
      device.Resident = end - load;
  }
  if (device.Resident)
    note("DOS keeps " + std::to_string(device.Resident) +
         " bytes of it resident (break address " + Hex(segment, 4) + ":" +
         Hex(offset, 4) + ")");
  result_.Outcome =
      broken.empty() ? Outcome::DeviceDone : Outcome::DeviceFailed;
  result_.Message = broken;
}

// The depth of DOS's stack at each instruction of a driver routine, in any
// mode: in protected mode SS is a selector whose base may be DOS's segment.
void Machine::TrackStack() {
  uint32_t sp = Reg(UC_X86_REG_ESP), base = Reg(UC_X86_REG_SS) << 4;
  if (mode_ == CpuMode::Protected) {
    Table gdt = LoadedGdt(uc_);
    Descriptor stack;
    if (!Inside(gdt.base, gdt.limit + 1u) ||
        !Lookup(mem_, gdt, uint16_t(Reg(UC_X86_REG_SS)), "", &stack).empty())
      return;
    base = stack.base;
    if (!stack.Big())
      sp &= 0xFFFF;
  } else {
    sp &= 0xFFFF;
  }
  uint32_t offset = base + sp - (uint32_t(kDosSegment) << 4);
  if (offset <= kStackTop)
    lowestSp_ = std::min(lowestSp_, uint16_t(offset));
}

Result Machine::RunDevice(const std::string &driverPath,
                          const std::string &arguments) {
  result_.Power = power_.State();
  result_.Device.LoadSegment = layout_.loadSegment;
  std::vector<uint8_t> image;
  if (!LoadDriver(driverPath, arguments, &image))
    return result_;
  AddHooks();
  dos_.EnterDriverInit();
  uint16_t strategy = uint16_t(image[6] | image[7] << 8);
  uint16_t interrupt = uint16_t(image[8] | image[9] << 8);
  if (CallDriver("strategy", strategy) && CallDriver("interrupt", interrupt))
    ReadRequest();
  if (lowestSp_ < kStackTop)
    result_.Device.StackUsed = uint16_t(kStackTop - lowestSp_);
  clocks_.End();
  result_.Instructions = count_;
  result_.Power = power_.State();
  result_.Attributes = files_.Attributes();
  return result_;
}

} // namespace detail

std::string DeviceText(DeviceForm form, const std::string &path,
                       const std::string &arguments) {
  std::string line = path + arguments;
  switch (form) {
  case DeviceForm::MsDos:
    break;
  case DeviceForm::MsDosBare:
    if (arguments.empty())
      return line + " \n";
    break;
  case DeviceForm::FreeDos:
    for (char &c : line)
      c = char(toupper((unsigned char)c));
    return line + std::string(" \r\n\0", 4);
  }
  return line + "\r\n";
}

} // namespace k6emu
