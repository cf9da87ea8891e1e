// DOS on the emulated machine (emu/dos/dos_services.h): the INT 21h functions
// programs use and the console with its scripted input and Ctrl-Break.
#include "emu/dos/dos_services.h"

#include <memory>

namespace k6emu {
namespace detail {

// INT 20h and 4Ch: DOS frees the program's blocks on the way out, and
// halts on a chain it finds corrupted.
void DosServices::Terminate(int code) {
  std::string why = memory_.Corruption();
  if (!why.empty()) {
    engine_.Stop(Outcome::MemoryFault,
                 "the memory control block chain is corrupted when the program "
                 "ends at " +
                     engine_.Where(engine_.Current()) + ": " + why +
                     "; DOS halts with \"Memory allocation error\"");
    return;
  }
  engine_.Exit(code);
}

// A size that did not fit comes back in BX, beside the error.
void DosServices::Answer(const DosAnswer &answer) {
  Finish(answer.error, answer.ax);
  if (answer.hasBx)
    engine_.SetReg(UC_X86_REG_BX, answer.bx);
}

// DOS reports an error in AX with CF set, and success with CF clear.
void DosServices::Finish(uint16_t error, uint16_t ax) {
  uint32_t flags = engine_.Reg(UC_X86_REG_EFLAGS);
  engine_.SetReg(UC_X86_REG_AX, error ? error : ax);
  engine_.SetReg(UC_X86_REG_EFLAGS, error ? (flags | 1) : (flags & ~1u));
}

// A path is an ASCIIZ string; one that runs past 256 bytes or memory is
// no path, and *ok says so.
std::string DosServices::ReadPath(uint32_t linear, bool *ok) const {
  std::string path;
  for (uint32_t i = 0; i < 256 && linear + i < kMemorySize; ++i) {
    char c = char(engine_.Memory()[linear + i]);
    if (c == 0) {
      *ok = true;
      return path;
    }
    path += c;
  }
  *ok = false;
  return path;
}

// Ctrl-Break at the console read that is due: true if the read must not
// go on (the break was delivered or ended the run).
bool DosServices::TakeBreak() {
  ++consoleReads_;
  if (config_.BreakAtRead == 0 || consoleReads_ != config_.BreakAtRead)
    return false;
  engine_.result().Stdout += "^C\r\n";
  consoleRest_.clear();
  uint32_t handler = engine_.Vector(0x23);
  if (handler == Engine::DefaultVector(0x23)) {
    engine_.Stop(Outcome::BreakExit,
                 "Ctrl-Break at console read " + std::to_string(consoleReads_) +
                     "; the program has no INT 23h handler, so DOS ended it");
    return true;
  }
  // DOS calls INT 23h as an interrupt whose return address is the INT 21h
  // instruction: a handler that returns with IRET retries the call.
  uint16_t cs = uint16_t(engine_.Reg(UC_X86_REG_CS));
  processor_.Deliver(handler, cs,
                     uint16_t(engine_.Current() - (uint32_t(cs) << 4)));
  return true;
}

// 3Fh on the console reads a typed line, echoed as it is typed, and hands
// it out in pieces as large as the program asks for.
void DosServices::ConsoleRead(uint16_t count, uint32_t linear) {
  if (count == 0) {
    Finish(0, 0);
    return;
  }
  if (consoleRest_.empty()) {
    if (TakeBreak())
      return;
    if (nextLine_ >= config_.InputLines.size()) {
      Finish(0, 0); // end of input
      return;
    }
    std::string line = config_.InputLines[nextLine_++];
    if (line.size() > 127)
      line.resize(127); // DOS's console line holds 127 characters
    line += "\r\n";
    engine_.result().Stdout += line; // the echo of what was typed
    consoleRest_ = line;
  }
  size_t n = std::min<size_t>(count, consoleRest_.size());
  engine_.PutBytes(linear, consoleRest_.data(), n);
  consoleRest_.erase(0, n);
  Finish(0, uint16_t(n));
}

// 0Ah reads a whole line into the program's buffer; without a scripted
// line left the console would wait forever, so the run ends instead.
void DosServices::BufferedInput(uint32_t linear) {
  if (TakeBreak())
    return;
  if (nextLine_ >= config_.InputLines.size()) {
    engine_.Stop(
        Outcome::Unsupported,
        "INT 21h AH=0Ah at the end of the scripted input (the console would "
        "wait forever), at " +
            engine_.Where(engine_.Current()));
    return;
  }
  std::string line = config_.InputLines[nextLine_++];
  uint8_t room = engine_.Memory()[linear];
  if (room == 0)
    return;
  if (line.size() > size_t(room - 1))
    line.resize(room - 1); // DOS beeps at the extra keys and drops them
  engine_.result().Stdout += line + "\r"; // Enter echoes CR only
  uint8_t length = uint8_t(line.size());
  engine_.PutBytes(linear + 1, &length, 1);
  line += '\r';
  engine_.PutBytes(linear + 2, line.data(), line.size());
}

// INT 21h AH=30h as the configured kernel answers it: the version in AL
// (major) and AH (minor), the OEM number in BH, a serial number of 0 in
// BL:CX.
void DosServices::Version() {
  static const uint16_t kVersion[] = {0x1606, 0x0A07, 0x0A07};
  static const uint16_t kOem[] = {0xFF00, 0xFD00, 0xFF00};
  int kernel = int(config_.Kernel);
  engine_.SetReg(UC_X86_REG_AX, kVersion[kernel]);
  engine_.SetReg(UC_X86_REG_BX, kOem[kernel]);
  engine_.SetReg(UC_X86_REG_CX, 0);
}

// INT 21h dispatches on AH; during a driver's INIT only its subset exists,
// as in DOS.
void DosServices::Call() {
  uint16_t ax = uint16_t(engine_.Reg(UC_X86_REG_AX));
  uint16_t bx = uint16_t(engine_.Reg(UC_X86_REG_BX));
  uint16_t cx = uint16_t(engine_.Reg(UC_X86_REG_CX));
  uint16_t dx = uint16_t(engine_.Reg(UC_X86_REG_DX));
  uint16_t ds = uint16_t(engine_.Reg(UC_X86_REG_DS));
  uint8_t ah = uint8_t(ax >> 8), al = uint8_t(ax);
  ++engine_.result().DosCalls[ah];
  uint32_t buffer = Engine::Linear(ds, dx);
  auto unsupported = [&](const std::string &what) {
    engine_.Stop(Outcome::Unsupported, "INT 21h " + what +
                                           " not supported, at " +
                                           engine_.Where(engine_.Current()));
  };
  auto path = [&](bool *ok) {
    std::string text = ReadPath(buffer, ok);
    if (!*ok)
      Finish(kPathNotFound, 0);
    return text;
  };
  bool ok = false;
  if (driverInit_ && !((ah >= 0x01 && ah <= 0x0C) || ah == 0x30)) {
    engine_.Stop(
        Outcome::DeviceFailed,
        "INT 21h AH=" + Hex(ah, 2) +
            "h during a driver's INIT, where DOS has only functions 01h-0Ch "
            "and 30h, at " +
            engine_.Where(engine_.Current()));
    return;
  }
  switch (ah) {
  case 0x02:
    engine_.result().Stdout += char(dx & 0xFF);
    engine_.SetReg(UC_X86_REG_AL, dx & 0xFF);
    return;
  case 0x09: {
    uint32_t end = buffer;
    while (end < kMemorySize && end - buffer < 0x10000 &&
           engine_.Memory()[end] != '$')
      ++end;
    engine_.result().Stdout.append(
        reinterpret_cast<const char *>(engine_.Memory() + buffer),
        end - buffer);
    engine_.SetReg(UC_X86_REG_AL, '$');
    return;
  }
  case 0x0A:
    BufferedInput(buffer);
    return;
  case 0x19:
    engine_.SetReg(UC_X86_REG_AL, 2); // C:, the machine's only drive
    return;
  case 0x25:
    engine_.PutWord(al * 4u, dx);
    engine_.PutWord(al * 4u + 2, ds);
    return;
  case 0x30:
    Version();
    return;
  case 0x33:
    if (al != 0x05) {
      unsupported("AX=" + Hex(ax, 4) + "h");
      return;
    }
    engine_.SetReg(UC_X86_REG_DL, config_.BootDrive - 'A' + 1);
    return;
  case 0x35:
    engine_.SetReg(UC_X86_REG_BX, engine_.Word(al * 4u));
    engine_.SetReg(UC_X86_REG_ES, engine_.Word(al * 4u + 2));
    return;
  case 0x3C:
  case 0x3D: {
    std::string name = path(&ok);
    if (!ok)
      return;
    uint16_t handle = 0;
    uint16_t error = ah == 0x3C ? files_.Create(name, cx, &handle)
                                : files_.Open(name, al, &handle);
    Finish(error, handle);
    return;
  }
  case 0x3E:
    Finish(files_.Close(bx), 0);
    return;
  case 0x3F: {
    DosFiles::Kind kind = files_.KindOf(bx);
    if (kind == DosFiles::Kind::Console) {
      ConsoleRead(cx, buffer);
      return;
    }
    std::unique_ptr<uint8_t[]> data(new uint8_t[cx ? cx : 1]);
    uint16_t done = 0;
    uint16_t error = files_.Read(bx, data.get(), cx, &done);
    if (!error)
      engine_.PutBytes(buffer, data.get(), done);
    Finish(error, done);
    return;
  }
  case 0x40: {
    uint32_t count =
        std::min<uint32_t>(cx, kMemorySize - std::min(buffer, kMemorySize));
    DosFiles::Kind kind = files_.KindOf(bx);
    if (kind == DosFiles::Kind::Console) {
      (bx == 2 ? engine_.result().Stderr : engine_.result().Stdout)
          .append(reinterpret_cast<const char *>(engine_.Memory() + buffer),
                  count);
      Finish(0, uint16_t(count));
      return;
    }
    uint16_t done = 0;
    uint16_t error =
        files_.Write(bx, engine_.Memory() + buffer, uint16_t(count), &done);
    Finish(error, done);
    return;
  }
  case 0x41: {
    std::string name = path(&ok);
    if (ok)
      Finish(files_.Delete(name), 0);
    return;
  }
  case 0x42: {
    uint32_t position = 0;
    uint16_t error = files_.Seek(bx, al, uint32_t(cx) << 16 | dx, &position);
    Finish(error, uint16_t(position));
    if (!error)
      engine_.SetReg(UC_X86_REG_DX, position >> 16);
    return;
  }
  case 0x43: {
    if (al > 1) {
      unsupported("AX=" + Hex(ax, 4) + "h");
      return;
    }
    std::string name = path(&ok);
    if (!ok)
      return;
    if (al == 0) {
      uint16_t attributes = 0;
      uint16_t error = files_.GetAttributes(name, &attributes);
      Finish(error, ax);
      if (!error)
        engine_.SetReg(UC_X86_REG_CX, attributes);
    } else {
      Finish(files_.SetAttributes(name, cx), ax);
    }
    return;
  }
  case 0x44: {
    if (al != 0) {
      unsupported("AX=" + Hex(ax, 4) + "h");
      return;
    }
    uint16_t info = 0;
    uint16_t error = files_.DeviceInfo(bx, &info);
    Finish(error, info);
    if (!error)
      engine_.SetReg(UC_X86_REG_DX, info);
    return;
  }
  case 0x47: {
    uint8_t drive = uint8_t(dx);
    if (drive != 0 && drive != 3) {
      Finish(kInvalidDrive, 0);
      return;
    }
    std::string folder = files_.CurrentDirectory();
    uint32_t at = Engine::Linear(ds, uint16_t(engine_.Reg(UC_X86_REG_SI)));
    engine_.PutBytes(at, folder.c_str(), folder.size() + 1);
    Finish(0, 0x0100); // MS-DOS leaves 0100h in AX
    return;
  }
  case 0x48:
    Answer(memory_.Allocate(bx));
    return;
  case 0x49:
    Answer(memory_.FreeBlock(uint16_t(engine_.Reg(UC_X86_REG_ES))));
    return;
  case 0x4A:
    Answer(memory_.Resize(uint16_t(engine_.Reg(UC_X86_REG_ES)), bx));
    return;
  case 0x4C:
    Terminate(al);
    return;
  case 0x56: {
    std::string from = path(&ok);
    if (!ok)
      return;
    uint16_t es = uint16_t(engine_.Reg(UC_X86_REG_ES));
    std::string to =
        ReadPath(Engine::Linear(es, uint16_t(engine_.Reg(UC_X86_REG_DI))), &ok);
    Finish(ok ? files_.Rename(from, to) : uint16_t(kPathNotFound), ax);
    return;
  }
  default:
    unsupported("AH=" + Hex(ah, 2) + "h");
  }
}

} // namespace detail
} // namespace k6emu
