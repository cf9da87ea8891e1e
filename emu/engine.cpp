// The engine's own routines: its end, the end of the run, and the hex
// digits every message uses.
#include "emu/engine.h"

#include <stdio.h>

namespace k6emu {
namespace detail {

// Messages show numbers in upper-case hex with leading zeros, as a DOS
// debugger does.
std::string Hex(uint64_t value, int digits) {
  char text[32];
  snprintf(text, sizeof text, "%0*llX", digits, (unsigned long long)value);
  return text;
}

// The engine goes before its memory, which it maps.
Engine::~Engine() {
  if (uc_)
    uc_close(uc_);
  free(mem_);
}

// The first reason to stop is the one the result keeps: what follows it
// is a consequence.
void Engine::Stop(Outcome outcome, const std::string &message) {
  if (stopped_)
    return;
  stopped_ = true;
  result_.Outcome = outcome;
  result_.Message = message;
  uc_emu_stop(uc_);
}

} // namespace detail
} // namespace k6emu
