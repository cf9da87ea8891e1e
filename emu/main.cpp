// k6emu: runs a DOS program on the emulated K6-2+ machine from the shell.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "emu/machine.h"

namespace {

const char kUsage[] =
    "Usage: k6emu [options] PROGRAM [ARG...]\n"
    "       k6emu [options] --device \"FILE [ARGS]\"\n"
    "Runs a DOS .exe or .com in real mode on an emulated PC with an AMD K6-2+\n"
    "and records every port and MSR access. The command tail is a blank\n"
    "followed by the ARGs joined by blanks. The program's stdout and stderr\n"
    "go to k6emu's; the exit status is the program's exit code, or 125 when\n"
    "the run ends otherwise (fault, unsupported call, limit, Ctrl-Break\n"
    "without a handler, load error), with \"k6emu: <reason>\" on stderr.\n"
    "\n"
    "Options:\n"
    "  --drive-c DIR      host folder of C:\\ (default: the current "
    "directory)\n"
    "  --cwd DIR          host folder of the current directory (default: "
    "C:\\)\n"
    "  --tail TEXT        the raw command tail instead of ARGs; C escapes\n"
    "                     (\\t \\r \\n \\\\ \\xHH) are allowed\n"
    "  --epmr VALUE       EPMR (MSR C0000086h) at the start, e.g. 0xFFF1\n"
    "  --bvc VALUE        BVC (I/O base + 8) at the start; counts as written\n"
    "  --state FILE       load the power state from FILE if it exists (before\n"
    "                     --epmr/--bvc apply), save it there at the end\n"
    "  --cpu V,F,M[,S]    CPUID vendor, family, model, stepping\n"
    "                     (default: AuthenticAMD,5,13,0)\n"
    "  --no-cpuid         a 386/486 without CPUID (EFLAGS.ID not toggleable)\n"
    "  --device \"FILE ARGS\" load FILE as a config.sys driver instead of a\n"
    "                     program: DEVICE=C:\\FILE ARGS, its INIT request,\n"
    "                     strategy then interrupt routine. Prints the\n"
    "                     driver's output, then \"k6emu device: ...\" "
    "(status,\n"
    "                     break address, bytes resident, DOS stack used) on\n"
    "                     stderr; exit status 0, or 125 when it breaks DOS's\n"
    "                     rules (a changed register, the done bit clear,\n"
    "                     memory kept, a call INIT may not make)\n"
    "  --v86              virtual-8086 mode: SMSW shows PE, WRMSR/RDMSR trap\n"
    "  --bus-master       a bus master is moving data: a transition started\n"
    "                     with interrupts on, or the cache on or not flushed,\n"
    "                     hangs the machine (the run ends with 125)\n"
    "  --input LINE       a line typed at the console (repeatable, in order)\n"
    "  --input-file FILE  FILE behind handle 0, as after \"< FILE\"\n"
    "  --break-at N       Ctrl-Break at the Nth console read that waits for a\n"
    "                     line\n"
    "  --disk-free BYTES  bytes by which writes may still grow files\n"
    "  --max-handles N    handle table size, handles 0..4 included (default "
    "20)\n"
    "  --max-insns N      instruction limit (default 50000000)\n"
    "  --trace            after the run, print \"k6emu trace: N accesses\" "
    "and\n"
    "                     one line per access to stderr, e.g.\n"
    "                       WRMSR 0xC0000086 64 0x000000000000FFF1\n"
    "                       OUT   0xFFF8 32 0x0000126A IF=0 CD=1 flushed=1\n"
    "                       IN    0x0080 8 0xFF\n"
    "  --count            after the run, print \"k6emu instructions: N\" and\n"
    "                     \"k6emu int21 XXh: N\" per INT 21h function to "
    "stderr\n"
    "  --help             this text\n"
    "\n"
    "State file: lines \"epmr 0x...\", \"bvc 0x...\" and \"bvc-written "
    "0|1\".\n";

[[noreturn]] void Die(const std::string &message) {
  fprintf(stderr, "k6emu: %s\n", message.c_str());
  exit(125);
}

uint64_t Number(const std::string &option, const char *text) {
  errno = 0;
  char *end = nullptr;
  unsigned long long value = strtoull(text, &end, 0);
  if (errno || !*text || *end || text[0] == '-')
    Die(option + ": not a number: " + text);
  return value;
}

std::string Unescape(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    switch (e) {
    case 't':
      out += '\t';
      break;
    case 'r':
      out += '\r';
      break;
    case 'n':
      out += '\n';
      break;
    case '0':
      out += '\0';
      break;
    case 'a':
      out += '\a';
      break;
    case 'b':
      out += '\b';
      break;
    case 'e':
      out += '\x1B';
      break;
    case 'x': {
      int value = 0, digits = 0;
      while (digits < 2 && i + 1 < text.size() &&
             isxdigit((unsigned char)text[i + 1])) {
        char h = text[++i];
        value = value * 16 +
                (isdigit((unsigned char)h) ? h - '0' : (tolower(h) - 'a' + 10));
        ++digits;
      }
      if (!digits)
        Die("--tail: \\x needs hex digits");
      out += char(value);
      break;
    }
    default:
      out += e; // \\, \", \' and the like
    }
  }
  return out;
}

// A state file that does not exist yet leaves the state as it is.
void LoadState(const std::string &path, k6emu::PowerState *state) {
  std::ifstream in(path);
  if (!in)
    return;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, value;
    if (!(words >> key) || key[0] == '#')
      continue;
    if (!(words >> value))
      Die(path + ": no value for " + key);
    uint64_t number = Number(path + ": " + key, value.c_str());
    if (key == "epmr")
      state->Epmr = number;
    else if (key == "bvc")
      state->Bvc = uint32_t(number);
    else if (key == "bvc-written")
      state->BvcWritten = number != 0;
    else
      Die(path + ": unknown key " + key);
  }
}

void SaveState(const std::string &path, const k6emu::PowerState &state) {
  FILE *out = fopen(path.c_str(), "w");
  if (!out)
    Die("cannot write " + path + ": " + strerror(errno));
  fprintf(out, "epmr 0x%016llX\nbvc 0x%08X\nbvc-written %d\n",
          (unsigned long long)state.Epmr, state.Bvc, state.BvcWritten ? 1 : 0);
  fclose(out);
}

std::string Absolute(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  if (!real)
    Die("no such folder: " + path);
  std::string result = real;
  free(real);
  return result;
}

} // namespace

int main(int argc, char **argv) {
  k6emu::Config config;
  std::string driveC = ".", cwd, statePath, tail, device;
  bool haveTail = false, trace = false, count = false;
  bool haveEpmr = false, haveBvc = false;
  uint64_t epmr = 0, bvc = 0;
  int i = 1;
  for (; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option.size() < 2 || option.compare(0, 2, "--") != 0)
      break;
    if (option == "--help") {
      fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--trace") {
      trace = true;
      continue;
    }
    if (option == "--count") {
      count = true;
      continue;
    }
    if (option == "--no-cpuid") {
      config.Cpu.HasCpuid = false;
      continue;
    }
    if (option == "--v86") {
      config.Cpu.Virtual86 = true;
      continue;
    }
    if (option == "--bus-master") {
      config.BusMaster = true;
      continue;
    }
    if (i + 1 >= argc)
      Die(option + " needs a value (see --help)");
    const char *value = argv[++i];
    if (option == "--drive-c")
      driveC = value;
    else if (option == "--cwd")
      cwd = value;
    else if (option == "--tail") {
      tail = Unescape(value);
      haveTail = true;
    } else if (option == "--epmr") {
      epmr = Number(option, value);
      haveEpmr = true;
    } else if (option == "--bvc") {
      bvc = Number(option, value);
      haveBvc = true;
    } else if (option == "--state")
      statePath = value;
    else if (option == "--device")
      device = value;
    else if (option == "--input")
      config.InputLines.push_back(value);
    else if (option == "--input-file")
      config.InputFile = value;
    else if (option == "--break-at")
      config.BreakAtRead = unsigned(Number(option, value));
    else if (option == "--disk-free")
      config.DiskFree = Number(option, value);
    else if (option == "--max-handles")
      config.MaxHandles = unsigned(Number(option, value));
    else if (option == "--max-insns")
      config.MaxInstructions = Number(option, value);
    else if (option == "--cpu") {
      std::string cpu = value;
      std::string parts[4];
      int n = 0;
      size_t start = 0;
      for (;;) {
        size_t comma = cpu.find(',', start);
        if (n == 4)
          Die("--cpu: VENDOR,FAMILY,MODEL[,STEPPING]");
        parts[n++] = cpu.substr(start, comma - start);
        if (comma == std::string::npos)
          break;
        start = comma + 1;
      }
      if (n < 3)
        Die("--cpu: VENDOR,FAMILY,MODEL[,STEPPING]");
      config.Cpu.Vendor = parts[0];
      config.Cpu.Family = uint8_t(Number(option, parts[1].c_str()));
      config.Cpu.Model = uint8_t(Number(option, parts[2].c_str()));
      config.Cpu.Stepping =
          n == 4 ? uint8_t(Number(option, parts[3].c_str())) : 0;
    } else
      Die("unknown option " + option + " (see --help)");
  }
  std::string program;
  if (!device.empty()) {
    if (i < argc || haveTail)
      Die("--device runs no PROGRAM and takes no --tail");
    size_t blank = device.find_first_of(" \t");
    program = device.substr(0, blank);
    if (blank != std::string::npos)
      tail = device.substr(blank);
  } else {
    if (i >= argc)
      Die("no PROGRAM given (see --help)");
    program = argv[i++];
  }
  if (haveTail && i < argc)
    Die("--tail and program arguments exclude each other");
  if (!haveTail)
    for (; i < argc; ++i)
      tail += std::string(" ") + argv[i];

  config.DriveC = Absolute(driveC);
  if (!cwd.empty())
    config.CurrentDir = Absolute(cwd);
  if (!statePath.empty())
    LoadState(statePath, &config.Power);
  if (haveEpmr)
    config.Power.Epmr = epmr;
  if (haveBvc) {
    config.Power.Bvc = uint32_t(bvc);
    config.Power.BvcWritten = true;
  }

  k6emu::Result result = device.empty()
                             ? k6emu::Run(config, program, tail)
                             : k6emu::LoadDevice(config, program, tail);
  fwrite(result.Stdout.data(), 1, result.Stdout.size(), stdout);
  fflush(stdout);
  fwrite(result.Stderr.data(), 1, result.Stderr.size(), stderr);
  if (!statePath.empty() && result.Outcome != k6emu::Outcome::LoadError)
    SaveState(statePath, result.Power);
  bool exited = result.Outcome == k6emu::Outcome::Exited ||
                result.Outcome == k6emu::Outcome::DeviceDone;
  if (!device.empty() && result.Outcome != k6emu::Outcome::LoadError) {
    const k6emu::DeviceInit &d = result.Device;
    fprintf(stderr,
            "k6emu device: status 0x%04X, break address %04X:%04X (loaded "
            "at %04X:0000), %u bytes resident, %u bytes of DOS's stack\n",
            d.Status, unsigned(d.BreakAddress >> 16),
            unsigned(d.BreakAddress & 0xFFFF), d.LoadSegment, d.Resident,
            d.StackUsed);
    result.ExitCode = 0;
  }
  if (!exited)
    fprintf(stderr, "k6emu: %s\n", result.Message.c_str());
  if (trace) {
    fprintf(stderr, "k6emu trace: %zu accesses\n", result.Trace.size());
    fputs(k6emu::FormatTrace(result.Trace).c_str(), stderr);
  }
  if (count) {
    fprintf(stderr, "k6emu instructions: %llu\n",
            (unsigned long long)result.Instructions);
    for (int ah = 0; ah < 256; ++ah)
      if (result.DosCalls[ah])
        fprintf(stderr, "k6emu int21 %02Xh: %u\n", ah, result.DosCalls[ah]);
  }
  return exited ? result.ExitCode : 125;
}
