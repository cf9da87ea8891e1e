// The emulated PC's run: it installs the hooks, starts unicorn at the
// program's entry, and turns the way the run ended into its Result. The
// parts are listed in emu/machine_impl.h.
#include "emu/machine_impl.h"

#include <stdio.h>

namespace k6emu {

namespace detail {

Machine::Machine(const Config &config)
    : Engine(config),
      files_(config.DriveC, config.CurrentDir, config.MaxHandles,
             config.DiskFree, config.WriteFailAt),
      memory_(*this), power_(*this, config), clocks_(*this, config),
      vcpi_(*this, config), processor_(*this, config, power_, clocks_, vcpi_),
      dos_(*this, config, files_, memory_, processor_),
      driver_(*this, config, files_, memory_) {
  result_.Time = config.Time;
}

std::string Machine::Where(uint32_t linear) const {
  if (mode_ == CpuMode::Protected)
    return vcpi_.Where(linear);
  uint16_t cs = uint16_t(Reg(UC_X86_REG_CS));
  uint16_t ip = uint16_t(linear - (uint32_t(cs) << 4));
  return Hex(cs, 4) + ":" + Hex(ip, 4);
}

uint32_t Machine::In(uint32_t port, int size) {
  if (stopped_)
    return size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
  port &= 0xFFFF;
  return clocks_.Answers(port) ? clocks_.In(port, size) : power_.In(port, size);
}

// A port sees only as many bits as the access has.
void Machine::Out(uint32_t port, int size, uint32_t value) {
  if (stopped_)
    return;
  port &= 0xFFFF;
  if (size == 1)
    value &= 0xFF;
  else if (size == 2)
    value &= 0xFFFF;
  if (clocks_.Answers(port)) {
    clocks_.Out(port, size, value);
    return;
  }
  if (power_.Out(port, size, value))
    clocks_.StopGrant(value);
  if (port == 0x20)
    clocks_.EndOfInterrupt(uint8_t(value));
}

// IRQ0 is open only with IF set, outside protected mode and VCPI's
// switches.
bool Machine::Irq(uint32_t address) {
  bool open = mode_ != CpuMode::Protected && !vcpi_.Switching() &&
              (Reg(UC_X86_REG_EFLAGS) & kInterruptFlag);
  if (!clocks_.Take(open))
    return false;
  uint32_t handler = Vector(0x08);
  uint16_t cs = uint16_t(Reg(UC_X86_REG_CS));
  processor_.Deliver(handler, cs, uint16_t(address - (uint32_t(cs) << 4)));
  resumeAt_ = Linear(uint16_t(handler >> 16), uint16_t(handler));
  uc_emu_stop(uc_);
  return true;
}

void Machine::AddHooks() {
  uc_hook hook;
  uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(OnCode), this,
              1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void *>(OnInterrupt),
              this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(OnIn), this, 1,
              0, UC_X86_INS_IN);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(OnOut), this,
              1, 0, UC_X86_INS_OUT);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(OnCpuid), this,
              1, 0, UC_X86_INS_CPUID);
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED,
              reinterpret_cast<void *>(OnUnmapped), this, 1, 0);
  // The write hook covers linear addresses, because with paging on unicorn
  // hooks the address before its translation.
  uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE,
              reinterpret_cast<void *>(DosMemory::OnWrite), &memory_, 0,
              layout_.mapped - 1);
}

// Runs from the linear address begin until a hook stops the engine, and on
// across VCPI switches and interrupts; false when the run is over, with its
// outcome set. A driver routine that returns leaves the run going on.
bool Machine::Execute(uint32_t begin) {
  clocks_.ReadFlag(false);
  uc_err error = uc_emu_start(uc_, begin, UINT64_MAX, 0, 0);
  for (;;) {
    if (error != UC_ERR_OK && !stopped_)
      EngineError(error); // in protected mode perhaps delivered
    if (stopped_ || !(resumeAt_ != UINT32_MAX || vcpi_.Pending()))
      break;
    uint32_t at = resumeAt_ != UINT32_MAX ? resumeAt_ : vcpi_.Resume();
    resumeAt_ = UINT32_MAX;
    error = uc_emu_start(uc_, at, UINT64_MAX, 0, 0);
  }
  processor_.Catch();
  if (driver_.Returned() && !stopped_)
    return true;
  if (!stopped_)
    EngineError(error);
  return false;
}

// The fault that ended uc_emu_start with error.
void Machine::EngineError(uc_err error) {
  const char *access = error == UC_ERR_FETCH_UNMAPPED  ? "fetch from"
                       : error == UC_ERR_READ_UNMAPPED ? "read of"
                                                       : "write to";
  switch (error) {
  case UC_ERR_INSN_INVALID:
    processor_.Fault(6, last_,
                     "bytes " + Hex(mem_[last_], 2) + " " +
                         Hex(mem_[last_ + 1], 2));
    break;
  case UC_ERR_READ_UNMAPPED:
  case UC_ERR_WRITE_UNMAPPED:
  case UC_ERR_FETCH_UNMAPPED: {
    bool paged = mode_ == CpuMode::Protected;
    processor_.Fault(
        paged ? 14 : 13, last_,
        std::string(access) + " linear 0x" + Hex(unmappedAddress_, 8) +
            (paged ? ", outside the machine's memory"
                   : ", beyond a real-mode segment's 64 KiB limit"));
    break;
  }
  default:
    Stop(Outcome::CpuFault, std::string("emulation ended at ") + Where(last_) +
                                " without an exit: " + uc_strerror(error));
  }
}

Result Machine::Run(const std::string &programPath, const std::string &tail) {
  result_.Power = power_.State();
  if (!config_.InputFile.empty() && !files_.RedirectInput(config_.InputFile)) {
    result_.Message = "cannot open the input file " + config_.InputFile;
    return result_;
  }
  if (!Load(programPath, tail))
    return result_;
  AddHooks();
  Execute(entry_);
  clocks_.End();
  result_.Instructions = count_;
  result_.Power = power_.State();
  result_.Cr0 = Reg(UC_X86_REG_CR0);
  result_.Flags = Reg(UC_X86_REG_EFLAGS);
  result_.Attributes = files_.Attributes();
  return result_;
}

// A driver's run sets up the machine as for a program, then the driver's image
// and request, and then runs its two routines, each to its return.
Result Machine::RunDevice(const std::string &driverPath,
                          const std::string &arguments) {
  result_.Power = power_.State();
  result_.Device.LoadSegment = layout_.loadSegment;
  std::vector<uint8_t> image;
  if (!CheckFolders() || !GiveAttributes() || !CheckLoadHigh() ||
      !ReadImage(driverPath, 0xFFF0, &image) || !StartEngine())
    return result_;
  std::string why = driver_.Place(driverPath, arguments, image);
  if (!why.empty()) {
    Fail(Outcome::LoadError, why);
    return result_;
  }
  AddHooks();
  dos_.EnterDriverInit();
  uint16_t strategy = uint16_t(image[6] | image[7] << 8);
  uint16_t interrupt = uint16_t(image[8] | image[9] << 8);
  if (CallDriver("strategy", strategy) && CallDriver("interrupt", interrupt))
    driver_.ReadRequest();
  driver_.End();
  clocks_.End();
  result_.Instructions = count_;
  result_.Power = power_.State();
  result_.Attributes = files_.Attributes();
  return result_;
}

// One routine of the driver; false when the run ended inside it, as a
// program's INT 20h ends it.
bool Machine::CallDriver(const char *routine, uint16_t offset) {
  if (!Execute(driver_.Call(offset))) {
    if (result_.Outcome == Outcome::Exited) {
      result_.Outcome = Outcome::DeviceFailed;
      result_.Message = std::string("the ") + routine +
                        " routine ended as a program does (INT 20h)";
    }
    return false;
  }
  driver_.CheckRegisters(routine);
  return true;
}

} // namespace detail

Result Run(const Config &config, const std::string &programPath,
           const std::string &commandTail) {
  detail::Machine machine(config);
  return machine.Run(programPath, commandTail);
}

Result LoadDevice(const Config &config, const std::string &driverPath,
                  const std::string &arguments) {
  detail::Machine machine(config);
  return machine.RunDevice(driverPath, arguments);
}

std::string FormatTrace(const std::vector<Access> &trace) {
  std::string text;
  char line[64];
  for (const Access &access : trace) {
    // Indexed by AccessKind, so the order must follow that enum.
    static const char *const kNames[] = {"IN", "OUT", "WRMSR", "RDMSR"};
    bool msr =
        access.Kind == AccessKind::Wrmsr || access.Kind == AccessKind::Rdmsr;
    // The value gets one hex digit per four bits: width 8 prints 2 digits, 32 prints 8 and 64
    // prints 16. Port numbers take 4 digits, MSR numbers 8.
    snprintf(line, sizeof line, "%-6s0x%0*X %u 0x%0*llX",
             kNames[int(access.Kind)], msr ? 8 : 4, access.Address,
             unsigned(access.Width), int(access.Width / 4),
             (unsigned long long)access.Value);
    text += line;
    if (access.Mode == CpuMode::Protected) {
      snprintf(line, sizeof line, " PM%u", unsigned(access.Cpl));
      text += line;
    }
    if (access.Transition) {
      // The trace shows IF itself, the inverse of the stored InterruptsOff.
      snprintf(line, sizeof line, " IF=%d CD=%d flushed=%d",
               !access.InterruptsOff, access.CacheOff, access.Flushed);
      text += line;
    }
    text += '\n';
  }
  return text;
}

} // namespace k6emu
