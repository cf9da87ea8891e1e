#include "patcher/patch_run.h"

// The run lives apart from main so that the fuzzer can call it again and
// again in one process.
int main() { return RunPatch(); }
