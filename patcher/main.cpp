#include "patcher/patch_run.h"
#include "platform/platform.h"

int main() {
  size_t length;
  const char *tail = platform::CommandTail(&length);
  return RunPatch(tail, length);
}
