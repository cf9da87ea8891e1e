#include "core/io_base.h"

// The digits go from the highest down, as the number is read.
void WriteIoBase(uint16_t base, char *digits) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    uint8_t digit = (base >> shift) & 0xF;
    *digits++ = (char)(digit < 10 ? '0' + digit : 'A' - 10 + digit);
  }
}
