#include "console/console_tool.h"
#include "platform/platform.h"

// The console tool starts here on every target; the platform finds the
// command tail.
int main() {
  size_t length;
  const char *tail = platform::CommandTail(&length);
  return RunConsoleTool(tail, length);
}
