// The memory manager under which DOS runs in virtual-8086 mode: INT 2Fh
// AX=1600h, its EMS driver's INT 67h and, with Config::Vcpi, a VCPI server
// whose DE0Ch switches the client to protected mode at level 0 and whose
// far call back returns. In protected mode it also delivers interrupts and
// exceptions through the client's IDT, and Config::Nmi's one NMI.
#pragma once

#include <stdint.h>

#include <string>

#include "emu/engine.h"

namespace k6emu {
namespace detail {

class VcpiServer {
public:
  // How a vector arrives in protected mode: a fault (the return address is
  // the faulting instruction), INT n (the next one) or the NMI (the
  // interrupted one).
  enum class Event { Fault, Software, Nmi };

  VcpiServer(Engine &engine, const Config &config)
      : engine_(engine), config_(config) {}
  ~VcpiServer();
  VcpiServer(const VcpiServer &) = delete;
  VcpiServer &operator=(const VcpiServer &) = delete;

  // INT 2Fh AX=1600h and INT 67h AX=DExxh are the memory manager's to
  // answer.
  void Multiplex();
  void Ems();

  // Whether the code hook's instruction is in protected mode, or in the
  // ROM stub that enters it.
  bool Holds(CpuMode mode) const {
    return mode == CpuMode::Protected || switch_ == Switch::Entering;
  }
  // The code hook's part there is false for an instruction that is not the
  // client's to count and inspect. CountClient counts one that is.
  bool Step(uint32_t address);
  void CountClient() { ++clientCount_; }
  // At an IRET the NMI handler's return is checked at the next instruction,
  // where it lands.
  void SawIret() {
    if (nmi_.running)
      nmi_.returning = true;
  }
  // IRQ0 waits while a switch is under way.
  bool Switching() const { return switch_ != Switch::None; }

  // Delivers vector at linear through the client's IDT; a fault in the
  // double fault's delivery resets the machine.
  void Raise(uint32_t vector, Event event, uint32_t linear,
             const std::string &why);

  // Whether the engine must go on elsewhere after it stopped: a delivery
  // or a switch; Resume carries it out and returns the linear start.
  bool Pending() const {
    return jump_ || switch_ == Switch::In || switch_ == Switch::Out;
  }
  uint32_t Resume();

  // Names an address in protected mode as CS:offset by the client's GDT,
  // since the client's own listing counts from its segments.
  std::string Where(uint32_t linear) const;
  // A broken rule of VCPI or of protected mode ends the run by its name.
  void Fault(const std::string &why) {
    engine_.Stop(Outcome::ServerFault, why);
  }

private:
  // A switch is under way in steps: In and Out wait between two uc_emu_start
  // calls, and Entering lasts while the ROM stub loads the client's state.
  enum class Switch { None, In, Entering, Out };
  struct Trap {
    uint32_t vector = 0, error = 0;
  };

  void GetInterface();
  void PhysicalAddress();
  void SwitchIn();
  std::string CheckSwitch(uint32_t structure);
  std::string CheckTables(uint32_t structure);
  std::string CheckCleared(const uint8_t *page, uint32_t first,
                           const char *what, const char *cause);
  const uint8_t *PhysicalPage(uint32_t physical, const std::string &what,
                              std::string *why) const;
  void ServerStep(uint32_t address);
  void PutServerCode();
  bool ServerCode(uint32_t linear) const;
  void MarkTssAvailable();
  std::string CheckReturn();
  std::string ResetCause(uint32_t linear) const;
  void Reset(const std::string &what, uint32_t linear, const std::string &why);
  bool Deliver(uint32_t vector, bool errorCode, uint32_t error, bool external,
               uint32_t eip, Trap *fault);
  void Nmi(uint32_t linear);
  bool NmiReturned(uint32_t linear);
  uint32_t CodeBase() const;
  std::string At(uint16_t cs, uint32_t eip) const;

  Engine &engine_;
  const Config &config_;

  // The three descriptors DE01h filled (linear address), the client's GDT
  // offset of them, the state at DE0Ch, a pending switch and the return
  // frame (V86 EIP, CS, EFLAGS, ESP, SS, ES, DS, FS, GS).
  uint32_t slotsAt_ = UINT32_MAX;
  uint16_t serverCode_ = 0;
  uc_context *v86State_ = nullptr;
  Switch switch_ = Switch::None;
  uint32_t frame_[9] = {};
  bool backChecked_ = false; // the far call back passed the checks

  // In protected mode the server counts the client's instructions, keeps where
  // the engine goes on after a delivery, and follows the NMI: sent, its handler
  // running (until its IRET, then the check of where it returned).
  uint64_t clientCount_ = 0;
  bool jump_ = false;
  uint16_t jumpCs_ = 0;
  uint32_t jumpEip_ = 0;
  struct NmiState {
    bool sent = false, running = false, returning = false;
    bool server = false;     // it came in in the server's code
    uint16_t cs = 0, ss = 0; // what its IRET must give back
    uint32_t eip = 0, esp = 0;
  } nmi_;
};

} // namespace detail
} // namespace k6emu
