/*
 * Runs one patch session and returns its status as the exit code.
 */
#include "patcher/patch_run.h"

int main() { return RunPatch(); }
