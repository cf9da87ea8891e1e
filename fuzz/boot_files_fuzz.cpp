// The boot files' reader and editor on any bytes: nothing runs past the
// text, a second /I changes nothing, /U after /I leaves what /U alone
// leaves, and the bytes from the first Ctrl-Z on stay as they were. The
// first byte chooses the file: bit 0 a configuration file (else a batch
// file), bit 1 the FreeDOS kernel.
#include <string>

#include "fuzz/finding.h"
#include "setup/boot_edit.h"
#include "setup/boot_plan.h"

namespace {

const std::string kCom = "C:\\ZARMOINI.COM", kWow = "C:\\ZARMOW.EXE 5.5",
                  kSys = "DEVICE=C:\\ZARMOINI.SYS";

struct TRun {
  std::string Bytes;
  bool Doubt, Overflow;
};

// What zarmoset makes of the bytes: its /I edit, or /U's.
TRun Edit(const std::string &bytes, bool config, boot::TKernel kernel,
          bool install) {
  boot::TText text = {bytes.data(), (uint16_t)bytes.size()};
  boot::TEdit edit = {config, 0, {}};
  bool doubt;
  if (config) {
    boot::TConfig c = {};
    boot::ReadConfig(text, 'C', kernel, &c);
    doubt = c.Doubt != boot::TDoubt::None;
    for (int i = 0; install && i < c.ManagerCount; ++i)
      edit.Lines[edit.Count++] = {c.Managers[i].Start,
                                  c.Managers[i].Prefix,
                                  {kSys.data(), (uint16_t)kSys.size()}};
  } else {
    boot::TBatch batch;
    boot::ReadBatch(text, &batch);
    doubt = batch.Doubt != boot::TDoubt::None;
    if (install) {
      edit.Lines[edit.Count++] = {
          batch.InsertAt, {}, {kCom.data(), (uint16_t)kCom.size()}};
      edit.Lines[edit.Count++] = {
          batch.InsertAt, {}, {kWow.data(), (uint16_t)kWow.size()}};
    }
  }
  std::string buffer(bytes.size() + 256, '\0');
  boot::TOutput out = {};
  out.Bytes = buffer.data();
  out.Capacity = (uint16_t)buffer.size();
  boot::Render(text, edit, &out);
  return {buffer.substr(0, out.Length), doubt, out.Overflow};
}

std::string Tail(const std::string &bytes) {
  size_t end = bytes.find(boot::kEndOfFile);
  return end == std::string::npos ? "" : bytes.substr(end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 4096)
    return 0;
  const bool config = data[0] & 1;
  const boot::TKernel kernel = {(uint8_t)(data[0] & 2 ? 0xFD : 0xFF), 7, 10};
  const std::string old((const char *)data + 1, size - 1);
  TRun installed = Edit(old, config, kernel, true);
  if (installed.Overflow)
    Fail(data, size, "the new text outgrew %zu bytes", old.size() + 256);
  if (Tail(installed.Bytes) != Tail(old))
    Fail(data, size, "the bytes from the first Ctrl-Z on changed");
  if (installed.Doubt)
    return 0;
  if (Edit(installed.Bytes, config, kernel, true).Bytes != installed.Bytes)
    Fail(data, size, "a second /I changed the file");
  if (Edit(installed.Bytes, config, kernel, false).Bytes !=
      Edit(old, config, kernel, false).Bytes)
    Fail(data, size, "/U after /I differs from /U alone");
  return 0;
}
