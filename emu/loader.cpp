// Loading sets up the machine first (memory, interrupt vectors, the
// environment), then the image that runs on it. A program is placed as DOS's
// EXEC does it: a .com at PSP:100h, an MZ .exe after the PSP with its
// relocations, and both entered with the registers DOS leaves.
#include "emu/machine_impl.h"

#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace k6emu {
namespace detail {

const uint32_t kJunk[8] = {0x7A31, 0x5EC7, 0x3F19, 0x6B2D,
                           0x4C85, 0x2D63, 0x19F7, 0x0E4B};

namespace {

bool IsFolder(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool Machine::Fail(Outcome outcome, const std::string &message) {
  result_.Outcome = outcome;
  result_.Message = message;
  return false;
}

bool Machine::Load(const std::string &programPath, const std::string &tail) {
  std::vector<uint8_t> image;
  if (!CheckFolders() || !GiveAttributes() || !CheckLoadHigh() ||
      !ReadImage(programPath, 0xA0000, &image) || !StartEngine())
    return false;
  PutEnvironment(programPath);
  return LoadProgram(programPath, image, tail);
}

bool Machine::CheckFolders() {
  if (config_.DriveC.empty())
    return Fail(Outcome::LoadError,
                "no host folder for drive C: (Config::DriveC)");
  if (!IsFolder(config_.DriveC))
    return Fail(Outcome::LoadError,
                "drive C: folder " + config_.DriveC + " is not a folder");
  if (!config_.CurrentDir.empty() && !IsFolder(config_.CurrentDir))
    return Fail(Outcome::LoadError,
                "current folder " + config_.CurrentDir + " is not a folder");
  return true;
}

// Gives the files the attributes they start with, as a DOS disk holds them.
bool Machine::GiveAttributes() {
  for (const FileAttributes &file : config_.Attributes)
    if (uint16_t error = files_.SetAttributes(file.Path, file.Attributes))
      return Fail(Outcome::LoadError,
                  "cannot give " + file.Path +
                      " its attributes (Config::Attributes): DOS error " +
                      std::to_string(error));
  return true;
}

// Reads a host file of at most limit bytes.
bool Machine::ReadImage(const std::string &path, size_t limit,
                        std::vector<uint8_t> *image) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return Fail(Outcome::LoadError, "cannot read " + path);
  image->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  if (image->size() > limit)
    return Fail(Outcome::LoadError, path + " is too large");
  return true;
}

// The engine and its memory. Each interrupt vector points to
// "int n; retf 2" in the ROM segment, so a program that chains to an old
// vector still reaches DOS. Under a memory manager INT 67h points to its
// EMS driver, whose device name a program may check, unless there is none.
// A VCPI server's page is HLT but for the 32-bit code the way to the
// client and back writes there (vcpi.cpp).
bool Machine::StartEngine() {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) {
    uc_ = nullptr;
    return Fail(Outcome::LoadError, "unicorn: cannot create an x86 engine");
  }
  // A page of slack is mapped past the end, because the code hook decodes up to
  // 16 bytes of an instruction there.
  mem_ = static_cast<uint8_t *>(aligned_alloc(4096, layout_.mapped + 4096));
  memset(mem_, 0, layout_.mapped + 4096);
  memset(mem_ + kMemorySize, 0xF4, layout_.mapped - kMemorySize);
  if (uc_mem_map_ptr(uc_, 0, layout_.mapped, UC_PROT_ALL, mem_) != UC_ERR_OK)
    return Fail(Outcome::LoadError, "unicorn: cannot map memory");
  for (unsigned n = 0; n < 256; ++n) {
    uint32_t stub = kStubLinear + n * 8;
    const uint8_t code[5] = {0xCD, uint8_t(n), 0xCA, 0x02, 0x00};
    memcpy(mem_ + stub, code, sizeof code);
    uint32_t vector = OwnVector(uint8_t(n));
    memcpy(mem_ + n * 4, &vector, 4);
  }
  if (config_.NoEms)
    memset(mem_ + 0x67 * 4, 0, 4);
  // The EMS driver's device header has no next, a character device, strategy
  // and interrupt at a RETF, the name, then "int 67h; iret" for a program that
  // chains.
  const uint8_t emm[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x15, 0x00,
                         0x15, 0x00, 'E',  'M',  'M',  'X',  'X',  'X',
                         'X',  '0',  0xCD, 0x67, 0xCF, 0xCB};
  if (layout_.emm)
    memcpy(mem_ + Linear(kEmmSegment, 0), emm, sizeof emm);
  if (!MapUpperMemory())
    return false;
  std::string why = clocks_.Install();
  return why.empty() || Fail(Outcome::LoadError, why);
}

// The environment holds the variables, then the word 1 and the program's path
// as EXEC gives it, in upper case from the drive on, because programs find
// their own folder there.
void Machine::PutEnvironment(const std::string &programPath) {
  std::string env = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' +
                    "PATH=C:\\" + '\0' + '\0' + '\x01' + '\0' +
                    files_.DosPath(programPath) + '\0';
  memcpy(mem_ + Linear(kEnvSegment, 0), env.data(), env.size());
}

// Places a .com or an MZ .exe, its PSP and its entry registers, in a
// block of Config::Block paragraphs or, by default, as large as DOS gives
// (an .exe: its load image and as much of its maximum allocation as fits).
bool Machine::LoadProgram(const std::string &programPath,
                          const std::vector<uint8_t> &image,
                          const std::string &tail) {
  bool mz = image.size() >= 2 && ((image[0] == 'M' && image[1] == 'Z') ||
                                  (image[0] == 'Z' && image[1] == 'M'));
  uint32_t available = layout_.memoryTop - layout_.loadSegment;
  if (config_.Block > available)
    return Fail(Outcome::LoadError, "a block of " + Hex(config_.Block, 4) +
                                        "h paragraphs at " +
                                        Hex(layout_.loadSegment, 4) +
                                        " runs past the end of memory (" +
                                        Hex(layout_.memoryTop, 4) + ")");
  std::string name =
      DosName(programPath.substr(programPath.find_last_of('/') + 1));
  name = name.substr(0, name.find('.'));
  uint32_t psp = Linear(layout_.loadSegment, 0);
  if (!mz) {
    if (image.size() > 0xFF00)
      return Fail(Outcome::LoadError, programPath + " is too large for a .com");
    uint16_t block = config_.Block ? config_.Block : uint16_t(available);
    uint32_t bytes = uint32_t(block) << 4;
    if (0x100 + image.size() + 2 > bytes)
      return Fail(Outcome::LoadError, programPath +
                                          ": not enough memory in a block of " +
                                          Hex(block, 4) + "h paragraphs");
    memcpy(mem_ + psp + 0x100, image.data(), image.size());
    memory_.Fill(psp + 0x100 + uint32_t(image.size()), psp + bytes);
    PutPsp(uint16_t(layout_.loadSegment + block), tail);
    memory_.PutChain(block, name);
    // The top of the block or of the segment, with a zero word there that
    // returns to PSP:0 (INT 20h).
    uint16_t sp = uint16_t(std::min<uint32_t>(bytes, 0x10000) - 2);
    memset(mem_ + psp + sp, 0, 2);
    Enter(layout_.loadSegment, 0x100, layout_.loadSegment, sp);
    return true;
  }
  if (image.size() < 28)
    return Fail(Outcome::LoadError, programPath + ": MZ header cut short");
  auto field = [&](size_t index) {
    return uint16_t(image[index * 2] | image[index * 2 + 1] << 8);
  };
  uint16_t lastPage = field(1), pages = field(2), relocations = field(3);
  uint16_t headerParas = field(4), minAlloc = field(5), maxAlloc = field(6);
  uint32_t size = uint32_t(pages) * 512;
  if (lastPage)
    size -= 512 - (lastPage & 511);
  if (pages == 0 || size > image.size())
    return Fail(Outcome::LoadError,
                programPath + ": MZ header gives a size beyond the file");
  uint32_t header = uint32_t(headerParas) * 16;
  if (header > size)
    return Fail(Outcome::LoadError,
                programPath + ": MZ header larger than the file");
  uint32_t module = size - header;
  uint32_t moduleParas = (module + 15) / 16;
  uint32_t least = 0x10 + moduleParas + minAlloc;
  uint32_t block =
      config_.Block
          ? config_.Block
          : std::min<uint32_t>(available, 0x10 + moduleParas +
                                              std::max(maxAlloc, minAlloc));
  if (least > block)
    return Fail(Outcome::LoadError, programPath + ": not enough memory");
  uint16_t loadSegment = uint16_t(layout_.loadSegment + 0x10);
  memcpy(mem_ + Linear(loadSegment, 0), image.data() + header, module);
  memory_.Fill(Linear(loadSegment, 0) + module, psp + (block << 4));
  uint32_t table = field(12);
  if (table + uint32_t(relocations) * 4 > image.size())
    return Fail(Outcome::LoadError,
                programPath + ": relocation table beyond the file");
  for (uint32_t i = 0; i < relocations; ++i) {
    const uint8_t *entry = image.data() + table + i * 4;
    uint16_t offset = uint16_t(entry[0] | entry[1] << 8);
    uint16_t segment = uint16_t(entry[2] | entry[3] << 8);
    uint32_t at = Linear(uint16_t(loadSegment + segment), offset);
    if (at + 1 >= kMemorySize)
      return Fail(Outcome::LoadError,
                  programPath + ": relocation outside memory");
    uint16_t word = uint16_t(Word(at) + loadSegment);
    memcpy(mem_ + at, &word, 2);
  }
  PutPsp(uint16_t(layout_.loadSegment + block), tail);
  memory_.PutChain(uint16_t(block), name);
  Enter(uint16_t(loadSegment + field(11)), field(10),
        uint16_t(loadSegment + field(7)), field(8));
  return true;
}

// The PSP is built as DOS builds it, with top as the segment past the
// program's memory, because programs read their size from it.
void Machine::PutPsp(uint16_t top, const std::string &tail) {
  uint8_t *psp = mem_ + Linear(layout_.loadSegment, 0);
  psp[0] = 0xCD;
  psp[1] = 0x20;
  memcpy(psp + 2, &top, 2);
  for (uint8_t n : {0x22, 0x23, 0x24}) {
    uint32_t vector = DefaultVector(n);
    memcpy(psp + 0x0A + (n - 0x22) * 4, &vector, 4);
  }
  uint16_t parent = layout_.loadSegment, envSegment = kEnvSegment;
  memcpy(psp + 0x16, &parent, 2);
  const uint8_t jft[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  memcpy(psp + 0x18, jft, sizeof jft);
  memcpy(psp + 0x2C, &envSegment, 2);
  psp[0x32] = 20;
  const uint8_t jftPointer[4] = {0x18, 0, uint8_t(layout_.loadSegment),
                                 uint8_t(layout_.loadSegment >> 8)};
  memcpy(psp + 0x34, jftPointer, 4);
  memset(psp + 0x38, 0xFF, 4);
  psp[0x50] = 0xCD;
  psp[0x51] = 0x21;
  psp[0x52] = 0xCB;
  memset(psp + 0x5D, ' ', 11); // the two FCBs, empty
  memset(psp + 0x6D, ' ', 11);
  std::string text = tail.substr(0, 126);
  psp[0x80] = uint8_t(text.size());
  memcpy(psp + 0x81, text.data(), text.size());
  psp[0x81 + text.size()] = 0x0D;
}

// Registers as DOS leaves them, with junk in the upper halves.
void Machine::Enter(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp) {
  const uint16_t low[8] = {0,  0x00FF, layout_.loadSegment, 0, sp, 0x091C,
                           ip, sp};
  for (int i = 0; i < 8; ++i)
    SetReg(kReg32[i], kJunk[i] << 16 | low[i]);
  SetReg(UC_X86_REG_CS, cs);
  SetReg(UC_X86_REG_SS, ss);
  SetReg(UC_X86_REG_DS, layout_.loadSegment);
  SetReg(UC_X86_REG_ES, layout_.loadSegment);
  SetReg(UC_X86_REG_FS, 0);
  SetReg(UC_X86_REG_GS, 0);
  SetReg(UC_X86_REG_EFLAGS, kEntryFlags);
  SetReg(UC_X86_REG_CR0, kEntryCr0);
  entry_ = Linear(cs, ip);
}

} // namespace detail
} // namespace k6emu
