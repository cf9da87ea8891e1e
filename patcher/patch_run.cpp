#include "patcher/patch_run.h"

#include "core/hex_input.h"
#include "core/usage.h"
#include "patcher/patch_table.h"
#include "platform/platform.h"

#define CRLF "\r\n"

namespace {

// Ctrl-Break and the end of input at a prompt both end the run here.
constexpr int kLeftAtPrompt = 255;

// The log is written in the current folder, beside the targets.
const char kLogName[] = "zarmptch.log";

// DOS's end-of-file character, typed as Ctrl-Z.
constexpr char kEndOfFile = 26;

// Each screen or log write is put together here first, so that one line
// (or a few, written together) costs one call. The longest, a copy's
// three log lines with a 31-character token, takes 150 bytes.
struct {
  char Text[160];
  uint8_t Length;
} Line;

// Console input comes in chunks that may hold part of a line (keyboard)
// or several lines (a file); what is left waits for the next read.
struct {
  char Bytes[128];
  uint8_t Start, End;
} Input;

// The log and the targets found stay open for the whole run; Finish closes
// them.
platform::THandle LogFile;
platform::THandle Inputs[kPatchTargets];
bool Found[kPatchTargets];

// Adds text to the line, dropping what does not fit rather than writing
// past the buffer.
void Put(const char *text, size_t length) {
  for (size_t i = 0; i < length && Line.Length < sizeof Line.Text; ++i)
    Line.Text[Line.Length++] = text[i];
}

// Adds a NUL-terminated text to the line.
void Put(const char *text) {
  size_t length = 0;
  while (text[length])
    ++length;
  Put(text, length);
}

// Adds n in decimal; five digits hold any 16-bit code.
void PutNumber(uint16_t n) {
  char digits[5];
  uint8_t count = 0;
  do
    digits[count++] = (char)('0' + n % 10);
  while (n /= 10);
  while (count)
    Put(&digits[--count], 1);
}

// Writes the line to the screen and starts a new one.
void Show() {
  platform::WriteOut(Line.Text, Line.Length);
  Line.Length = 0;
}

// Reports a failed file operation on the screen and returns its code,
// which becomes the exit status. Whatever the line held is dropped.
int Fail(uint16_t code, const char *doing, const char *name) {
  Line.Length = 0;
  Put("Error ");
  PutNumber(code);
  Put(doing);
  Put(name);
  Put(CRLF);
  Show();
  return code;
}

// Writes the collected line to the log, and returns 0 or the exit status
// of the failure.
int Log() {
  uint8_t length = Line.Length;
  Line.Length = 0;
  if (platform::WriteFile(LogFile, Line.Text, length) != length)
    return Fail(kWriteFailed, " writing ", kLogName);
  return 0;
}

// Reads one console line into text, cut to its first 31 characters. It
// returns false at the end of input, which DOS also signals by a line that
// begins with Ctrl-Z. The whole line is gathered in Line for the echo.
bool ReadLine(TShortText &text) {
  for (;;) {
    if (Input.Start == Input.End) {
      Input.Start = 0;
      Input.End = (uint8_t)platform::ReadInput(Input.Bytes, sizeof Input.Bytes);
      if (!Input.End) {
        if (!Line.Length)
          return false;
        break;
      }
    }
    char c = Input.Bytes[Input.Start++];
    if (c == '\n')
      break;
    if (c == kEndOfFile && !Line.Length)
      return false;
    Put(&c, 1);
  }
  if (Line.Length && Line.Text[Line.Length - 1] == '\r')
    --Line.Length;
  text.Length = 0;
  while (text.Length < Line.Length && text.Length < kShortTextCapacity) {
    text.Chars[text.Length] = Line.Text[text.Length];
    ++text.Length;
  }
  Put(CRLF);
  platform::EchoLine(Line.Text, Line.Length);
  Line.Length = 0;
  return true;
}

// Asks until the entry is a multiple of 16 up to 0xFFF0; entry is left
// holding the token. False at the end of input.
bool ReadBaseAddress(TShortText &entry, uint16_t &base) {
  for (;;) {
    Put("Enter Base I/O address to use (Hexadecimal format, 4 digit max) > ");
    Show();
    if (!ReadLine(entry))
      return false;
    THexValue value;
    bool invalid;
    ParseHex(entry, value, invalid);
    if (value.Bit31Set || (value.LowBits & 0x7FFF0000)) {
      Put("Address to large" CRLF);
      invalid = true;
    }
    if (value.LowBits & 0xF) {
      Put("Base address must be on 16 byte boudnary (make last digit "
          "zero)" CRLF);
      invalid = true;
    }
    if (!invalid) {
      base = (uint16_t)value.LowBits;
      return true;
    }
    Put("Invalid hex address, Re-do (or ctrl-break to abort)" CRLF CRLF);
    Show();
  }
}

// Asks the continue question and returns the answer, 'y' or 'n' (either
// case folded), or 0 at the end of input. Wrong answers are passed over in
// silence.
char AskToContinue() {
  Put(CRLF "Warning : Not all target files where found." CRLF
           "Details : You should preferably patch the following three files "
           "all at the" CRLF);
  Show();
  Put("          same time: zarmoini.com, zarmow.exe and zarmowin.exe. "
      "At least one" CRLF
      "          of these was not found, do you want to continue (y/n) ? "
      "> ");
  Show();
  TShortText line;
  char answer;
  do {
    if (!ReadLine(line))
      return 0;
    answer = line.Length ? (char)(line.Chars[0] | 0x20) : 0;
  } while (answer != 'y' && answer != 'n');
  return answer;
}

// Closes the log, then every input that was opened, in table order.
int Finish() {
  if (uint16_t error = platform::CloseFile(LogFile))
    return Fail(error, " closing ", kLogName);
  for (uint8_t k = 0; k < kPatchTargets; ++k)
    if (Found[k])
      if (uint16_t error = platform::CloseFile(Inputs[k]))
        return Fail(error, " closing ", PatchTable[k].InputName);
  return 0;
}

// Writes the patched copies; each is reported on one screen line and three
// log lines.
int WritePatchedCopies(const TShortText &token, uint16_t base) {
  for (uint8_t k = 0; k < kPatchTargets; ++k) {
    if (!Found[k])
      continue;
    const TPatchTarget &row = PatchTable[k];
    Put("Checking ");
    Put(row.InputName);
    Put(" ...");
    Show();
    platform::THandle output;
    if (uint16_t error = platform::CreateFile(row.OutputName, &output))
      return Fail(error, " creating ", row.OutputName);
    if (uint16_t error = CopyWithPatches(Inputs[k], output, row, base))
      return Fail(error, " copying to ", row.OutputName);
    Put("Done (output file is ");
    Put(row.OutputName);
    Put(")" CRLF);
    Show();
    Put(CRLF);
    Put(row.InputName);
    Put(" was patched with new Hex IO base addr =");
    Put(token.Chars, token.Length);
    Put(CRLF "Original file unchanged, Patched file written to ");
    Put(row.OutputName);
    Put(CRLF);
    if (int status = Log())
      return status;
  }
  return 0;
}

} // namespace

// Every run starts afresh, whatever a run before it in the same process
// left in the line and the input buffer. The usage text comes before
// anything else: no dialogue, no log, no file.
int RunPatch(const char *tail, size_t length) {
  Line.Length = 0;
  Input.Start = Input.End = 0;
  if (AsksForUsage(tail, length)) {
    Put("zarmptch writes copies of zarmoini.com, zarmow.exe and "
        "zarmowin.exe" CRLF);
    Show();
    Put("that use another I/O base. Usage: zarmptch, run in their folder" CRLF);
    Show();
    return 0;
  }
  platform::HookBreak();
  Put("Patch utility by Vesk" CRLF CRLF);
  Show();
  if (uint16_t error = platform::CreateFile(kLogName, &LogFile))
    return Fail(error, " creating ", kLogName);
  Put("Checking for Target Files :" CRLF);
  if (int status = Log())
    return status;

  uint8_t found = 0;
  for (uint8_t k = 0; k < kPatchTargets; ++k) {
    const char *name = PatchTable[k].InputName;
    Found[k] = platform::OpenForUpdate(name, &Inputs[k]) == 0;
    found += Found[k];
    Put("     ");
    Put(name);
    Put(Found[k] ? " ... Found" CRLF : " ... fl, Not Found" CRLF);
    if (int status = Log())
      return status;
    if (!Found[k]) {
      Put("Not found  : ");
      Put(name);
      Put(CRLF);
      Show();
    }
  }

  if (!found) {
    Put("Error, no target files found." CRLF);
    Show();
    Put(CRLF "No target files found. Patch aborted" CRLF);
    if (int status = Log())
      return status;
    return Finish();
  }
  if (found == kPatchTargets) {
    Put("All target files found" CRLF);
    Show();
    Put("All target files found." CRLF);
  } else {
    char answer = AskToContinue();
    if (!answer)
      return kLeftAtPrompt;
    Put(CRLF "Warning, not all target files where found ..." CRLF);
    if (answer == 'n') {
      Put("Aborted by user request." CRLF);
      if (int status = Log())
        return status;
      return Finish();
    }
    Put("Continuing anyway" CRLF);
  }
  if (int status = Log())
    return status;

  TShortText entry;
  uint16_t base;
  if (!ReadBaseAddress(entry, base))
    return kLeftAtPrompt;
  Put(CRLF "Valid Hex base address supplied.   Hex=");
  Put(entry.Chars, entry.Length);
  Put(CRLF);
  if (int status = Log())
    return status;
  if (int status = WritePatchedCopies(entry, base))
    return status;
  return Finish();
}
