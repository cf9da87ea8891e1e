// The emulated PC's inside, shared by the files that implement it:
//   machine.cpp        the run: hooks, start, end, outcome, trace text
//   cpu.cpp            the code hook, privileged and probe instructions,
//                      CPUID, interrupts
//   engine.cpp         the registers and memory every part reaches
//   power.cpp          the K6 power-management block behind IN and OUT,
//                      a part of its own (power.h)
//   timer.cpp          the clocks: core clock and TSC, the 8254 timer,
//                      port 61h, IRQ0 at the PIC (timer.h, no unicorn)
//   clocks.cpp         the machine's side of them, a part of its own
//                      (clocks.h): the timer's ports, RDTSC's value,
//                      IRQ0's deadline, the BIOS's INT 08h
//   dos_services.cpp   INT 21h and the console
//   dos_files.cpp      the file system and handle table behind INT 21h
//   loader.cpp         memory, vectors and environment, then the program
//   device_loader.cpp  a config.sys driver's INIT, instead of a program
//   vcpi.cpp           the memory manager: INT 2Fh AX=1600h, the EMS
//                      driver's INT 67h, the VCPI server and its switches
//   vcpi_checks.cpp    what the server checks in a client's tables and
//                      far call back (vcpi_tables.h reads the tables)
//   idt.cpp            interrupts and exceptions in protected mode,
//                      through the client's IDT, and the NMI of Config::Nmi
//   dos_memory.cpp     DOS's memory control blocks, INT 21h 48h/49h/4Ah,
//                      the memory a program owns and the check of writes
//   upper_memory.cpp   the upper memory block: its pages above 1 MB,
//                      linear and physical addresses
// Internal to k6emu; emu/machine.h is the interface.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "emu/clocks.h"
#include "emu/device_loader.h"
#include "emu/dos_files.h"
#include "emu/dos_memory.h"
#include "emu/dos_services.h"
#include "emu/engine.h"
#include "emu/machine.h"
#include "emu/power.h"
#include "emu/processor.h"
#include "emu/vcpi.h"

namespace k6emu {
namespace detail {

class Machine : public Engine {
public:
  explicit Machine(const Config &config);

  Result Run(const std::string &programPath, const std::string &tail);
  Result RunDevice(const std::string &driverPath, const std::string &arguments);

private:
  // Hooks.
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

  // The ports: the clocks' go to them, every other to the power block.
  uint32_t In(uint32_t port, int size);
  void Out(uint32_t port, int size, uint32_t value);
  // IRQ0 at the code hook of the instruction at address, delivered through
  // the program's vector 08h; the instruction runs after the handler's
  // IRET.
  bool Irq(uint32_t address);

  // Loading (loader.cpp): the machine, then what runs on it.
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

  // The upper memory block (upper_memory.cpp).
  bool CheckLoadHigh();
  bool MapUpperMemory();
  const uint8_t *PhysicalPage(uint32_t physical, const std::string &what,
                              std::string *why) const;

  // A driver's routine, run by the driver loader's call (machine.cpp).
  bool CallDriver(const char *routine, uint16_t offset);

  // The run (machine.cpp).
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
