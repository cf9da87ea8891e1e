// The emulated PC as a composition of parts. Each part is a class that
// owns its state and reaches the processor's registers and memory through
// the Engine (engine.h) it is given; it reaches another part only through
// that part's interface. Machine builds on the Engine, holds the parts and
// wires them to unicorn's hooks:
//   processor.h       the processor's rules: privileged and probe
//                     instructions, CPUID, fix-ups, exceptions
//                     (processor.cpp, decode.cpp)
//   power.h           the K6 power-management block behind IN and OUT
//   clocks.h          the 8254 and its clock as the machine sees them: the
//                     timer's ports, RDTSC, IRQ0, the BIOS's INT 08h
//                     (clocks.cpp; the Timer of timer.h knows no unicorn)
//   dos_memory.h      DOS's memory control blocks, INT 21h 48h-4Ah, the
//                     memory a program owns and the check of writes
//   dos_files.h       the file system and handle table behind INT 21h
//                     (dos_files.cpp, dos_paths.cpp)
//   dos_services.h    INT 21h, the console, the kernel's answers
//   vcpi.h            the memory manager and its VCPI server, protected
//                     mode's deliveries and the NMI (vcpi.cpp,
//                     vcpi_checks.cpp, idt.cpp; vcpi_tables.h reads the
//                     descriptor and page tables)
//   device_loader.h   a config.sys driver's INIT, instead of a program
// Machine's own files: machine.cpp (the run, the ports, the driver's run,
// the trace text), cpu.cpp (the code hook and the interrupts that reach the
// machine), loader.cpp (memory, vectors, environment, then the program)
// and upper_memory.cpp (the upper memory block's mapping). Internal to
// k6emu; emu/machine.h is the interface.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "emu/clocks/clocks.h"
#include "emu/dos/device_loader.h"
#include "emu/dos/dos_files.h"
#include "emu/dos/dos_memory.h"
#include "emu/dos/dos_services.h"
#include "emu/engine.h"
#include "emu/machine.h"
#include "emu/power/power.h"
#include "emu/processor/processor.h"
#include "emu/vcpi/vcpi.h"

namespace k6emu {
namespace detail {

class Machine : public Engine {
public:
  explicit Machine(const Config &config);

  Result Run(const std::string &programPath, const std::string &tail);
  Result RunDevice(const std::string &driverPath, const std::string &arguments);

private:
  // Unicorn calls these hooks with the machine as their user data.
  static void OnCode(uc_engine *, uint64_t address, uint32_t, void *self) {
    static_cast<Machine *>(self)->Code(uint32_t(address));
  }
  static void OnInterrupt(uc_engine *, uint32_t vector, void *self) {
    static_cast<Machine *>(self)->Interrupt(vector);
  }
  static uint32_t OnIn(uc_engine *, uint32_t port, int size, void *self) {
    return static_cast<Machine *>(self)->In(port, size);
  }
  static void OnOut(uc_engine *, uint32_t port, int size, uint32_t value,
                    void *self) {
    static_cast<Machine *>(self)->Out(port, size, value);
  }
  static int OnCpuid(uc_engine *, void *self) {
    static_cast<Machine *>(self)->processor_.Cpuid();
    return 1; // the hook's result replaces the instruction's
  }
  static bool OnUnmapped(uc_engine *, uc_mem_type type, uint64_t address, int,
                         int64_t, void *self) {
    Machine *machine = static_cast<Machine *>(self);
    machine->unmappedAddress_ = address;
    machine->unmappedType_ = type;
    return false;
  }

  // The code hook and the interrupts that reach the machine (cpu.cpp).
  void Code(uint32_t address);
  void Interrupt(uint32_t vector);

  // The ports are shared out: the clocks take theirs, and every other goes to
  // the power block.
  uint32_t In(uint32_t port, int size);
  void Out(uint32_t port, int size, uint32_t value);
  // IRQ0 at the code hook of the instruction at address, delivered through
  // the program's vector 08h; the instruction runs after the handler's
  // IRET.
  bool Irq(uint32_t address);

  // Loading sets up the machine, then what runs on it (loader.cpp).
  bool Load(const std::string &programPath, const std::string &tail);
  bool CheckFolders();
  bool GiveAttributes();
  bool ReadImage(const std::string &path, size_t limit,
                 std::vector<uint8_t> *image);
  bool StartEngine();
  void PutEnvironment(const std::string &programPath);
  bool LoadProgram(const std::string &programPath,
                   const std::vector<uint8_t> &image, const std::string &tail);
  void PutPsp(uint16_t top, const std::string &tail);
  void Enter(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp);
  bool Fail(Outcome outcome, const std::string &message);

  // The upper memory block is checked and mapped before the program loads
  // (upper_memory.cpp).
  bool CheckLoadHigh();
  bool MapUpperMemory();

  // A driver's routine, run by the driver loader's call (machine.cpp).
  bool CallDriver(const char *routine, uint16_t offset);

  // The run starts unicorn and goes on across switches and deliveries
  // (machine.cpp).
  void AddHooks();
  bool Execute(uint32_t begin);
  void EngineError(uc_err error);

  std::string Where(uint32_t linear) const override;

  DosFiles files_;
  DosMemory memory_;
  PowerBlock power_;
  Clocks clocks_;
  VcpiServer vcpi_;
  Processor processor_;
  DosServices dos_;
  DriverLoader driver_;

  // An interrupt taken between two instructions goes on at resumeAt_.
  uint32_t resumeAt_ = UINT32_MAX;
  uint64_t unmappedAddress_ = 0;
  int unmappedType_ = -1;
  uint32_t entry_ = 0;
};

} // namespace detail
} // namespace k6emu
