// The driver loader (emu/dos/device_loader.h): the image and its INIT request,
// the far calls to its two routines, and DOS's verdict on what it left.
#include "emu/dos/device_loader.h"

#include "emu/vcpi/vcpi_tables.h"

#include <ctype.h>
#include <string.h>

namespace k6emu {
namespace detail {

namespace {

// DOS's segment holds at these offsets the request, the text after DEVICE=, the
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

// The driver owns its image and its memory up to the end address, which
// holds what DOS leaves there; on DOS's side the request and the stack.
std::string DriverLoader::Place(const std::string &driverPath,
                                const std::string &arguments,
                                const std::vector<uint8_t> &image) {
  if (image.size() < 18)
    return driverPath + " is too short for a device header";
  std::string text =
      DeviceText(config_.DeviceForm, files_.DosPath(driverPath), arguments);
  if (text.size() > size_t(kStub - kText))
    return "the DEVICE= text is too long";
  uint32_t load = Engine::Linear(engine_.layout().loadSegment, 0);
  memcpy(engine_.Memory() + load, image.data(), image.size());
  memcpy(engine_.Memory() + Engine::Linear(kDosSegment, kText), text.data(),
         text.size());

  uint32_t deviceEnd = config_.DeviceEnd != kDefaultDeviceEnd
                           ? config_.DeviceEnd
                           : uint32_t(engine_.layout().memoryTop) << 16;
  memory_.SetDriverEnd(deviceEnd);
  uint32_t end = Engine::Linear(uint16_t(deviceEnd >> 16), uint16_t(deviceEnd));
  uint32_t imageEnd = load + uint32_t(image.size());
  memory_.Fill(imageEnd, end);
  memory_.Own(load, std::max(imageEnd, end));
  memory_.Own(Engine::Linear(kDosSegment, kRequest),
              Engine::Linear(kDosSegment, kRequestLength));
  memory_.Own(Engine::Linear(kDosSegment, kStack),
              Engine::Linear(kDosSegment, kStackTop));
  memory_.UpdateOwned();

  uint32_t request = Engine::Linear(kDosSegment, kRequest);
  engine_.Memory()[request] = kRequestLength; // command 00h (INIT), the rest 0
  // The request brings the driver the end of the memory it may use, and the
  // text.
  engine_.PutWord(request + 0x0E, uint16_t(deviceEnd));
  engine_.PutWord(request + 0x10, uint16_t(deviceEnd >> 16));
  engine_.PutWord(request + 0x12, kText);
  engine_.PutWord(request + 0x14, kDosSegment);
  engine_.Memory()[request + 0x16] = 3; // D:, the first free drive
  return "";
}

// Each call has a stub of its own: unicorn keeps the code it has
// translated.
uint32_t DriverLoader::Call(uint16_t offset) {
  uint16_t load = engine_.layout().loadSegment;
  const uint8_t stub[8] = {
      0x9A,          uint8_t(offset),    uint8_t(offset >> 8),
      uint8_t(load), uint8_t(load >> 8), 0xF4};
  uint16_t at = uint16_t(kStub + calls_++ * sizeof stub);
  engine_.PutBytes(Engine::Linear(kDosSegment, at), stub, sizeof stub);
  for (int i = 0; i < 8; ++i)
    regs_[i] = kJunk[i] << 16 | (0x1111u * (i + 1));
  regs_[3] = kJunk[3] << 16 | kRequest;  // EBX
  regs_[4] = kJunk[4] << 16 | kStackTop; // ESP
  const uint16_t segments[6] = {kDosSegment, kDosSegment, kDosSegment,
                                kDosSegment, 0x0070,      0x0040};
  memcpy(segments_, segments, sizeof segments_);
  for (int i = 0; i < 8; ++i)
    engine_.SetReg(kReg32[i], regs_[i]);
  for (int i = 0; i < 6; ++i)
    engine_.SetReg(kSegments[i], segments_[i]);
  engine_.SetReg(UC_X86_REG_EFLAGS, 0x0202);
  returnAt_ = Engine::Linear(kDosSegment, uint16_t(at + 5));
  returned_ = false;
  return Engine::Linear(kDosSegment, at);
}

// A register that does not come back is noted in broken_.
void DriverLoader::CheckRegisters(const char *routine) {
  auto changed = [&](const char *name, uint32_t before, uint32_t after,
                     int digits) {
    broken_ += std::string(broken_.empty() ? "" : "; ") + "the " + routine +
               " routine changed " + name + " from 0x" + Hex(before, digits) +
               " to 0x" + Hex(after, digits);
  };
  for (int i = 0; i < 8; ++i)
    if (engine_.Reg(kReg32[i]) != regs_[i])
      changed(kReg32Names[i], regs_[i], engine_.Reg(kReg32[i]), 8);
  for (int i = 0; i < 6; ++i)
    if (uint16_t(engine_.Reg(kSegments[i])) != segments_[i])
      changed(kSegmentNames[i], segments_[i], engine_.Reg(kSegments[i]), 4);
}

// DOS 3.3 and later drop a driver whose break address is its own load
// address (offset 0); otherwise they keep the memory below the break.
void DriverLoader::ReadRequest() {
  uint32_t request = Engine::Linear(kDosSegment, kRequest);
  DeviceInit &device = engine_.result().Device;
  device.Status = engine_.Word(request + 3);
  device.Units = engine_.Memory()[request + 0x0D];
  uint16_t offset = engine_.Word(request + 0x0E),
           segment = engine_.Word(request + 0x10);
  device.BreakAddress = uint32_t(segment) << 16 | offset;
  std::string broken = broken_;
  auto note = [&](const std::string &what) {
    broken += (broken.empty() ? "" : "; ") + what;
  };
  if (!(device.Status & kDone))
    note("the done bit of the status (0x" + Hex(device.Status, 4) +
         ") is clear");
  uint32_t load = Engine::Linear(engine_.layout().loadSegment, 0),
           end = Engine::Linear(segment, offset);
  if (segment != engine_.layout().loadSegment || offset != 0) {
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
  engine_.result().Outcome =
      broken.empty() ? Outcome::DeviceDone : Outcome::DeviceFailed;
  engine_.result().Message = broken;
}

// The depth of DOS's stack at each instruction of a driver routine, in any
// mode: in protected mode SS is a selector whose base may be DOS's segment.
void DriverLoader::TrackStack() {
  uint32_t sp = engine_.Reg(UC_X86_REG_ESP), base = engine_.Reg(UC_X86_REG_SS)
                                                    << 4;
  if (engine_.Mode() == CpuMode::Protected) {
    Descriptor stack;
    if (!LoadedSegment(engine_, UC_X86_REG_SS, &stack))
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

// The stack DOS gives a driver is kStackTop bytes deep; what the lowest SP
// left below it was used.
void DriverLoader::End() {
  if (lowestSp_ < kStackTop)
    engine_.result().Device.StackUsed = uint16_t(kStackTop - lowestSp_);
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
