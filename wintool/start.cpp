#include "wintool/start.h"

#include "core/controller.h"
#include "core/usage.h"
#include "wintool/command_line.h"

const char kUsageText[] =
    "Usage: zarmowin [limit [multiplier]]. The choices above the limit are "
    "disabled; the multiplier is set when the window opens.";

// The program's own name, first on the command line, holds no "/?": a
// Windows file name has no "?".
bool UsageAsked() {
  size_t length = 0;
  while (CmdLine[length])
    ++length;
  return AsksForUsage(CmdLine, length);
}

TError StartRefusal() {
  if (!ControlPortOnSystemBoard())
    return kNoError;
  return {TErrorKind::LowBase, RefusedIoBase()};
}
