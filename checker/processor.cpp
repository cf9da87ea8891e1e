#include "checker/processor.h"

#include "checker/line.h"
#include "platform/platform.h"

const char kNotK6[] = "not a K6-2+/K6-III+";

// The L2 size that CPUID 8000_0006h gives, in KiB, tells the two apart:
// 128 on the K6-2+, 256 on the K6-III+; 0 where the leaf is missing.
static uint32_t SecondLevelCache() {
  platform::TCpuid id;
  platform::ReadCpuid(0x80000000, &id);
  if (id.Eax < 0x80000006)
    return 0;
  platform::ReadCpuid(0x80000006, &id);
  return id.Ecx >> 16;
}

// Family and model as they are shown, with their extended fields.
static void SaySignature(uint32_t signature) {
  uint32_t family = signature >> 8 & 15, model = signature >> 4 & 15;
  if (family == 15)
    family += signature >> 20 & 0xFF;
  if (family >= 6)
    model |= signature >> 12 & 0xF0;
  Say(" family " DECIMAL " model " DECIMAL " stepping " DECIMAL ", ", family,
      model, signature & 15);
}

TProcessor ReportProcessor() {
  TProcessor cpu = {false, false};
  Say(PROCESSOR);
  platform::TCpuid id;
  if (!platform::ReadCpuid(0, &id)) {
    Say("a " DECIMAL " without CPUID, ",
        platform::HasCacheControl() ? 486 : 386);
  } else {
    char vendor[13] = {};
    __builtin_memcpy(vendor, &id.Ebx, 4);
    __builtin_memcpy(vendor + 4, &id.Edx, 4);
    __builtin_memcpy(vendor + 8, &id.Ecx, 4);
    Say(TEXT, vendor);
    platform::ReadCpuid(1, &id);
    SaySignature(id.Eax);
    cpu.Tsc = id.Edx & 0x10;
    cpu.K6 = platform::ProbeRegisterAccess() != platform::RegisterAccess::NotK6;
  }
  const char *name = kNotK6;
  if (cpu.K6) {
    uint32_t cache = SecondLevelCache();
    name = cache >= 256 ? "a K6-III+"
           : cache      ? "a K6-2+"
                        : "a K6-2+ or K6-III+";
  }
  Say(TEXT CRLF, name);
  return cpu;
}
