/*
 * Passes the command tail to RunSetup, whose result becomes the exit code.
 */
#include "platform/platform.h"
#include "setup/setup.h"

int main() {
  size_t length;
  const char *tail = platform::CommandTail(&length);
  return RunSetup(tail, length);
}
