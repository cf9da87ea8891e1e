/*
 * Hands the DOS command tail to the checker and exits with its verdict.
 */
#include "checker/checker.h"
#include "platform/platform.h"

int main() {
  size_t length;
  const char *tail = platform::CommandTail(&length);
  return RunChecker(tail, length);
}
