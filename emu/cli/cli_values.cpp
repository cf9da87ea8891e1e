#include "emu/cli/cli_values.h"

#include <ctype.h>

#include <utility>

namespace k6emu {
namespace {

// The value of the name v.text among choices; any other ends the run with
// the names allowed.
template <typename Choice, size_t N>
Choice Choose(const Value &v,
              const std::pair<const char *, Choice> (&choices)[N]) {
  std::string names;
  for (size_t i = 0; i < N; ++i) {
    if (v.text == choices[i].first)
      return choices[i].second;
    names += (i == 0 ? "" : i + 1 == N ? " or " : ", ");
    names += choices[i].first;
  }
  v.Refuse(names + ", not " + v.text);
}

const std::pair<const char *, DeviceForm> kDeviceForms[] = {
    {"msdos", DeviceForm::MsDos},
    {"msdos-bare", DeviceForm::MsDosBare},
    {"freedos", DeviceForm::FreeDos}};

const std::pair<const char *, DosKernel> kKernels[] = {
    {"msdos622", DosKernel::MsDos622},
    {"freedos", DosKernel::FreeDos},
    {"win98", DosKernel::Windows98}};

const std::pair<const char *, VcpiFailure> kVcpiFailures[] = {
    {"de01", VcpiFailure::De01}, {"de0c", VcpiFailure::De0c}};

// The letters of DOS's ATTRIB stand in its order with their bits, so that
// the parser and the report agree on both.
const struct {
  char letter;
  uint8_t bit;
} kAttributeLetters[] = {{'R', 0x01}, {'H', 0x02}, {'S', 0x04}, {'A', 0x20}};

} // namespace

// A far pointer is read as SEG:OFF in hex, the way DOS writes one.
uint32_t FarPointer(const Value &v) {
  size_t colon = v.text.find(':');
  uint32_t parts[2];
  for (int i = 0; i < 2; ++i) {
    std::string part = i == 0                       ? v.text.substr(0, colon)
                       : colon == std::string::npos ? ""
                                                    : v.text.substr(colon + 1);
    uint64_t value;
    if (part.empty() || part.size() > 4 || !ParseNumber("0x" + part, &value))
      v.Refuse("SEG:OFF in hex, not " + v.text);
    parts[i] = uint32_t(value);
  }
  return parts[0] << 16 | parts[1];
}

// The processor's identity is read as VENDOR,FAMILY,MODEL[,STEPPING]; a
// missing stepping is 0, as the default processor's is.
void ParseCpu(const Value &v, Cpu *cpu) {
  std::string parts[4];
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = v.text.find(',', start);
    if (n == 4)
      v.Refuse("VENDOR,FAMILY,MODEL[,STEPPING]");
    parts[n++] = v.text.substr(start, comma - start);
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  if (n < 3)
    v.Refuse("VENDOR,FAMILY,MODEL[,STEPPING]");
  cpu->Vendor = parts[0];
  cpu->Family = uint8_t(Value{v.option, parts[1]}.Number());
  cpu->Model = uint8_t(Value{v.option, parts[2]}.Number());
  cpu->Stepping = n == 4 ? uint8_t(Value{v.option, parts[3]}.Number()) : 0;
}

// An attribute value is PATH=LETTERS, e.g. C:\CONFIG.SYS=RHS; the letters
// may come in any order and case, as ATTRIB takes them.
FileAttributes ParseAttributes(const Value &v) {
  size_t equals = v.text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    v.Refuse("PATH=LETTERS (of R, H, S, A), not " + v.text);
  FileAttributes file{v.text.substr(0, equals), 0};
  for (char c : v.text.substr(equals + 1)) {
    uint8_t bit = 0;
    for (const auto &a : kAttributeLetters)
      if (toupper((unsigned char)c) == a.letter)
        bit = a.bit;
    if (!bit)
      v.Refuse("PATH=LETTERS (of R, H, S, A), not " + v.text);
    file.Attributes |= bit;
  }
  return file;
}

// The NMI's point is client:N (N counted from 1), server-in or server-out.
void ParseNmi(const Value &v, Config *config) {
  const std::string client = "client:";
  if (v.text == "server-in") {
    config->Nmi = NmiPoint::ServerIn;
  } else if (v.text == "server-out") {
    config->Nmi = NmiPoint::ServerOut;
  } else if (v.text.compare(0, client.size(), client) == 0 &&
             ParseNumber(v.text.substr(client.size()), &config->NmiAt) &&
             config->NmiAt > 0) {
    config->Nmi = NmiPoint::Client;
  } else {
    v.Refuse("client:N (N from 1), server-in or server-out, not " + v.text);
  }
}

// The kernel's form of a driver's DEVICE= text, the DOS kernel and the
// VCPI call to refuse are each named by a word of their own table.
DeviceForm ParseDeviceForm(const Value &v) { return Choose(v, kDeviceForms); }

DosKernel ParseKernel(const Value &v) { return Choose(v, kKernels); }

VcpiFailure ParseVcpiFailure(const Value &v) {
  return Choose(v, kVcpiFailures);
}

// The letters stand in ATTRIB's order, whatever order the bits have.
std::string AttributeLetters(uint8_t attributes) {
  std::string letters;
  for (const auto &a : kAttributeLetters)
    if (attributes & a.bit)
      letters += a.letter;
  return letters;
}

} // namespace k6emu
