#include "checker/processor.h"

#include "checker/line.h"

const char kNotK6[] = "not a K6-2+/K6-III+";

// sId holds what CPUID last gave, and sVendor the vendor's twelve
// characters with a NUL.
static platform::TCpuid sId;
static uint32_t sVendor[4];

// Returns the L2 size that CPUID 8000_0006h gives, in KiB, which tells
// the two apart: 128 on the K6-2+, 256 on the K6-III+; 0 where the leaf is
// missing.
static uint16_t SecondLevelCache() {
  platform::ReadCpuid(0x80000000, &sId);
  if (sId.Eax < 0x80000006)
    return 0;
  platform::ReadCpuid(0x80000006, &sId);
  return sId.Ecx >> 16;
}

// Writes the Processor line. A processor without CPUID is a 386 or a 486,
// told apart by the cache control the 486 brings; one with it shows its
// vendor and signature, and the suite's one check decides whether it is a
// K6-2+ or K6-III+.
void ReportProcessor(TStatus *status) {
  Say(PROCESSOR);
  if (!platform::ReadCpuid(0, &sId)) {
    Say("a " DECIMAL " without CPUID, ",
        platform::HasCacheControl() ? 486 : 386);
  } else {
    sVendor[0] = sId.Ebx;
    sVendor[1] = sId.Edx;
    sVendor[2] = sId.Ecx;
    platform::ReadCpuid(1, &sId);
    // Family and model are shown with their extended fields, as the
    // makers count them.
    uint32_t signature = sId.Eax;
    uint16_t family = signature >> 8 & 15, model = signature >> 4 & 15;
    if (family == 15)
      family += signature >> 20 & 0xFF;
    if (family >= 6)
      model |= signature >> 12 & 0xF0;
    Say(TEXT " family " DECIMAL " model " DECIMAL " stepping " DECIMAL ", ",
        (const char *)sVendor, family, model, signature & 15);
    status->Tsc = sId.Edx & 0x10;
    status->K6 =
        platform::ProbeRegisterAccess() != platform::RegisterAccess::NotK6;
  }
  const char *name = kNotK6;
  if (status->K6) {
    uint16_t cache = SecondLevelCache();
    name = cache >= 256 ? "a K6-III+"
           : cache      ? "a K6-2+"
                        : "a K6-2+ or K6-III+";
  }
  Say(TEXT CRLF, name);
}
