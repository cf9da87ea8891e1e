// k6emu runs a DOS program on the emulated K6-2+ machine from the shell. This
// file is only the front end: it reads the options (emu/cli/cli_options.cpp),
// runs the machine, and prints the report.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "emu/cli/cli_options.h"
#include "emu/cli/state_file.h"
#include "emu/machine.h"

namespace {

using k6emu::Die;
using k6emu::Options;

// A folder is handed to the machine as its real absolute path, because the
// machine maps DOS paths onto it by name.
std::string Absolute(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  if (!real)
    Die("no such folder: " + path);
  std::string result = real;
  free(real);
  return result;
}

// The machine as the options and the state file start it.
void Prepare(Options *o) {
  k6emu::Config &config = o->config;
  config.DriveC = Absolute(o->driveC);
  if (!o->cwd.empty())
    config.CurrentDir = Absolute(o->cwd);
  std::string error;
  if (!o->statePath.empty() &&
      !k6emu::LoadState(o->statePath, &config.Power, &error, &config.Time))
    Die(error);
  if (o->haveEpmr)
    config.Power.Epmr = o->epmr;
  if (o->haveBvc) {
    config.Power.Bvc = uint32_t(o->bvc);
    config.Power.BvcWritten = true;
  }
}

// Prints the program's output and the report; returns the exit status.
int Report(const Options &o, const k6emu::Result &result) {
  fwrite(result.Stdout.data(), 1, result.Stdout.size(), stdout);
  fflush(stdout);
  fwrite(result.Stderr.data(), 1, result.Stderr.size(), stderr);
  bool loaded = result.Outcome != k6emu::Outcome::LoadError;
  std::string error;
  if (!o.statePath.empty() && loaded &&
      !k6emu::SaveState(o.statePath, result.Power, &error, &result.Time))
    Die(error);
  int status = result.ExitCode;
  if (!o.device.empty() && loaded) {
    const k6emu::DeviceInit &d = result.Device;
    fprintf(stderr,
            "k6emu device: status 0x%04X, break address %04X:%04X (loaded "
            "at %04X:0000), %u bytes resident, %u bytes of DOS's stack\n",
            d.Status, unsigned(d.BreakAddress >> 16),
            unsigned(d.BreakAddress & 0xFFFF), d.LoadSegment, d.Resident,
            d.StackUsed);
    status = 0;
  }
  bool exited = result.Outcome == k6emu::Outcome::Exited ||
                result.Outcome == k6emu::Outcome::DeviceDone;
  if (!exited)
    fprintf(stderr, "k6emu: %s\n", result.Message.c_str());
  if (o.config.Nmi != k6emu::NmiPoint::None) {
    if (result.NmiTrip)
      fprintf(stderr, "k6emu nmi: trip %u at %s\n", result.NmiTrip,
              result.NmiWhere.c_str());
    else
      fputs("k6emu nmi: not taken\n", stderr);
  }
  if (o.trace) {
    fprintf(stderr, "k6emu trace: %zu accesses\n", result.Trace.size());
    fputs(k6emu::FormatTrace(result.Trace).c_str(), stderr);
  }
  if (o.count) {
    fprintf(stderr, "k6emu instructions: %llu\n",
            (unsigned long long)result.Instructions);
    for (int ah = 0; ah < 256; ++ah)
      if (result.DosCalls[ah])
        fprintf(stderr, "k6emu int21 %02Xh: %u\n", ah, result.DosCalls[ah]);
    fprintf(stderr, "k6emu elapsed: %.9f s\nk6emu interrupts off: %.3f us\n",
            result.ElapsedSeconds, result.LongestCliMicros);
    for (const k6emu::FileAttributes &file : result.Attributes)
      fprintf(stderr, "k6emu attrib %s=%s\n", file.Path.c_str(),
              k6emu::AttributeLetters(file.Attributes).c_str());
  }
  return exited ? status : 125;
}

} // namespace

int main(int argc, char **argv) {
  Options o = k6emu::ParseOptions(argc, argv);
  Prepare(&o);
  k6emu::Result result = o.device.empty()
                             ? k6emu::Run(o.config, o.program, o.tail)
                             : k6emu::LoadDevice(o.config, o.program, o.tail);
  return Report(o, result);
}
