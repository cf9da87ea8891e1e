// The values of k6emu's options as the rows of its table read them: each
// parser ends the run with "k6emu: --OPTION: <reason>" on a bad value.
#pragma once

#include <stdint.h>

#include <string>

#include "emu/cli/cli_options.h"
#include "emu/cli/cli_text.h"

namespace k6emu {

// One option's value as the command line gave it, with the option's name,
// because every message about a bad value starts with that name.
struct Value {
  std::string option, text;

  [[noreturn]] void Refuse(const std::string &why) const {
    Die(option + ": " + why);
  }
  uint64_t Number() const {
    uint64_t value;
    if (!ParseNumber(text, &value))
      Refuse("not a number: " + text);
    return value;
  }
  uint64_t Bounded(uint64_t least, uint64_t most) const {
    uint64_t value = Number();
    if (value < least || value > most)
      Refuse(text + " is out of range");
    return value;
  }
};

// Each parser below reads one kind of value: SEG:OFF, VENDOR,FAMILY,MODEL
// [,STEPPING], a word of its table, PATH=LETTERS and the NMI's point.
uint32_t FarPointer(const Value &v);
void ParseCpu(const Value &v, Cpu *cpu);
DeviceForm ParseDeviceForm(const Value &v);
DosKernel ParseKernel(const Value &v);
VcpiFailure ParseVcpiFailure(const Value &v);
FileAttributes ParseAttributes(const Value &v);
void ParseNmi(const Value &v, Config *config);

} // namespace k6emu
