/*
 * Hands the command tail to the console tool and exits with its result.
 */
#include "console/console_tool.h"
#include "platform/platform.h"

int main() {
  size_t length;
  const char *tail = platform::CommandTail(&length);
  return RunConsoleTool(tail, length);
}
