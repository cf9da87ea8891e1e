// This feeds the patch run arbitrary console lines: the continue question
// and the address loop, and what the run writes after them, against a model
// of the dialogue. The first byte says which targets exist (bits 0 to 2),
// the second how many bytes the console hands over at a time (1 to 128); the
// rest is the typed input.
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "fuzz/hex_reference.h"
#include "patcher/patch_run.h"
#include "tests/patcher/agreement.h"
#include "tests/support/fake_platform.h"

namespace run_model {

using patch_agreement::kTargets;
using patch_agreement::TTarget;

// The lengths of real builds (zarmowin.exe with a short tail after its last
// word).
const size_t kSizes[3] = {256, 1900, 140160};

const char kPrompt[] =
    "Enter Base I/O address to use (Hexadecimal format, 4 digit max) > ";
const char kQuestionHead[] =
    "\r\nWarning : Not all target files where found.\r\n"
    "Details : You should preferably patch the following three files all at "
    "the\r\n";
const char kQuestionTail[] = "          of these was not found, do you want to "
                             "continue (y/n) ? > ";

// Each target gets recognisable contents, no two nearby bytes alike, so
// that a misplaced patch shows; they are made once, as every run needs
// them.
const std::string &ContentsOf(const TTarget &target) {
  static std::map<const TTarget *, std::string> made;
  std::string &bytes = made[&target];
  if (bytes.empty())
    for (size_t i = 0; i < kSizes[&target - kTargets]; ++i)
      bytes += (char)(i * 7 + i / 251 + 3);
  return bytes;
}

// Splits the input into console lines: up to each line feed, the last one
// even without it. One CR before the line feed is dropped, and a line that
// begins with Ctrl-Z ends the input.
std::vector<std::string> LinesOf(const std::string &input) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < input.size() && input[start] != 26) {
    size_t end = input.find('\n', start);
    std::string line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    start = end == std::string::npos ? input.size() : end + 1;
  }
  return lines;
}

// What the run must show, log and write. Screen holds a NUL where the
// continue question's free middle line goes. Stopped means the input ended
// at a prompt, after which only the screen so far is prescribed. Patched
// means an address was taken and the copies are due.
struct TRun {
  std::string Screen, Log;
  bool Stopped = false, Patched = false;
  std::string Token;
  uint16_t Base = 0;
};

// Plays the dialogue through as the run must, from which targets exist and
// what the user typed.
TRun Model(unsigned present, const std::vector<std::string> &lines) {
  TRun run;
  run.Screen = "Patch utility by Vesk\r\n\r\n";
  run.Log = "Checking for Target Files :\r\n";
  unsigned found = 0;
  for (unsigned k = 0; k < 3; ++k) {
    const bool here = present >> k & 1;
    found += here;
    run.Log += std::string("     ") + kTargets[k].Input + " ... " +
               (here ? "Found" : "fl, Not Found") + "\r\n";
    if (!here)
      run.Screen += std::string("Not found  : ") + kTargets[k].Input + "\r\n";
  }
  if (found == 0) {
    run.Screen += "Error, no target files found.\r\n";
    run.Log += "\r\nNo target files found. Patch aborted\r\n";
    return run;
  }

  size_t next = 0; // the next line to be read
  if (found == 3) {
    run.Screen += "All target files found\r\n";
    run.Log += "All target files found.\r\n";
  } else {
    run.Screen += std::string(kQuestionHead) + '\0' + kQuestionTail;
    char answer = 0;
    while (next < lines.size() && !answer) {
      const std::string &line = lines[next++];
      if (!line.empty() &&
          std::string("yYnN").find(line[0]) != std::string::npos)
        answer = line[0];
    }
    if (!answer) {
      run.Stopped = true;
      return run;
    }
    run.Log += "\r\nWarning, not all target files where found ...\r\n";
    if (answer == 'n' || answer == 'N') {
      run.Log += "Aborted by user request.\r\n";
      return run;
    }
    run.Log += "Continuing anyway\r\n";
  }

  for (;;) {
    run.Screen += kPrompt;
    if (next == lines.size()) {
      run.Stopped = true;
      return run;
    }
    const std::string line = lines[next++].substr(0, 31);
    const TReferenceEntry entry = ReferenceEntry(line);
    run.Screen += entry.Messages;
    if (entry.Accepted) {
      run.Token = ReferenceToken(line, 31);
      run.Base = (uint16_t)ReferenceHex(run.Token).Number;
      run.Patched = true;
      break;
    }
  }
  run.Log += "\r\nValid Hex base address supplied.   Hex=" + run.Token + "\r\n";
  for (unsigned k = 0; k < 3; ++k) {
    if (!(present >> k & 1))
      continue;
    const TTarget &t = kTargets[k];
    run.Screen += std::string("Checking ") + t.Input +
                  " ...Done (output file is " + t.Output + ")\r\n";
    run.Log += std::string("\r\n") + t.Input +
               " was patched with new Hex IO base addr =" + run.Token +
               "\r\nOriginal file unchanged, Patched file written to " +
               t.Output + "\r\n";
  }
  return run;
}

// Tells whether a line may be the middle line of the continue question:
// ten blanks, then words that name the three targets. The model leaves
// its wording free.
bool IsMiddleLine(const std::string &line) {
  return line.compare(0, 10, std::string(10, ' ')) == 0 && line.size() > 10 &&
         line[10] != ' ' && line.find("zarmoini.com") != std::string::npos &&
         line.find("zarmow.exe") != std::string::npos &&
         line.find("zarmowin.exe") != std::string::npos;
}

// Compares the screen with the model's, the middle line judged by its rule;
// only a prefix is prescribed when the run stopped.
bool ScreenMatches(const std::string &got, const TRun &run) {
  std::string want = run.Screen;
  const size_t middle = want.find('\0');
  if (middle != std::string::npos) {
    if (got.compare(0, middle, want, 0, middle) != 0)
      return false;
    const size_t end = got.find("\r\n", middle);
    if (end == std::string::npos ||
        !IsMiddleLine(got.substr(middle, end - middle)))
      return false;
    want.replace(middle, 1, got, middle, end + 2 - middle);
  }
  return run.Stopped ? got.compare(0, want.size(), want) == 0 : got == want;
}

// Tells whether a copy is what a target must get: its bytes, with the
// little-endian word base + addend at each point.
bool IsPatchedCopy(const std::string &copy, const TTarget &target,
                   uint16_t base) {
  return copy == patch_agreement::Patched(ContentsOf(target), target, base);
}

} // namespace run_model

// Runs the patch run on the fake platform and holds the screen, the files
// and the log against the model. After a stop at a prompt only the screen
// and the untouched targets are prescribed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace run_model;
  using fake::Files;
  if (size < 2)
    return 0;
  const unsigned present = data[0] & 7;
  const std::string input((const char *)data + 2, size - 2);
  fake::Reset(input, 1 + data[1] % 128);
  for (unsigned k = 0; k < 3; ++k)
    if (present >> k & 1)
      fake::Place(kTargets[k].Input, ContentsOf(kTargets[k]));

  const int status = RunPatch("", 0);
  const TRun run = Model(present, LinesOf(input));
  if (!ScreenMatches(fake::Screen, run))
    Fail(data, size, "screen:\n%s\nmodel (NUL for the free line):\n%s",
         fake::Screen.c_str(), run.Screen.c_str());
  for (unsigned k = 0; k < 3; ++k) {
    const TTarget &t = kTargets[k];
    const bool here = present >> k & 1;
    if (here && Files[t.Input].Bytes != ContentsOf(t))
      Fail(data, size, "%s was changed", t.Input);
    if (here && Files[t.Input].Open && !run.Stopped)
      Fail(data, size, "%s was left open", t.Input);
    const bool copied = run.Patched && here;
    if (copied != fake::Exists(t.Output))
      Fail(data, size, "%s %s", t.Output, copied ? "missing" : "written");
    if (copied && !IsPatchedCopy(Files[t.Output].Bytes, t, run.Base))
      Fail(data, size, "%s is not the patched copy for 0x%04X", t.Output,
           run.Base);
    if (copied && Files[t.Output].Open)
      Fail(data, size, "%s was left open", t.Output);
  }
  if (run.Stopped)
    return 0;
  if (status != 0)
    Fail(data, size, "exit status %d", status);
  const fake::TFile &log = Files["zarmptch.log"];
  if (log.Bytes != run.Log || log.Open)
    Fail(data, size, "log%s:\n%s\nmodel:\n%s", log.Open ? " left open" : "",
         log.Bytes.c_str(), run.Log.c_str());
  return 0;
}
