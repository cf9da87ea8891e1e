#include "patcher/patch_run.h"
#include "platform/platform.h"

// The run lives apart from main so that the fuzzer can call it again and
// again in one process.
int main() {
  size_t length;
  const char *tail = platform::CommandTail(&length);
  return RunPatch(tail, length);
}
