// zarmoset: puts the suite's lines into the boot files the running kernel
// reads, shows where and why first, and takes them out again.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "setup/boot_edit.h"
#include "setup/boot_plan.h"

// Exit codes: done or nothing to do; refused, nothing changed; a file
// could not be read or written, nothing changed; changed, but a file read
// back wrong.
constexpr int kDone = 0, kRefused = 1, kFileError = 2, kReadBack = 3;
// DOS's "insufficient memory": a file too large for the program's buffers.
constexpr uint16_t kNoRoom = 8;

// A boot file and what becomes of it: its old bytes, the edit, and the
// names its change goes through.
struct TBootFile {
  char Path[boot::kPathLength];
  char Backup[boot::kPathLength];
  char Temp[boot::kPathLength];
  boot::TText Old;
  boot::TEdit Edit;
  bool Exists, Changes;
  uint8_t Attributes;
};

// The configuration file first, then the start-up files. The longer loops
// walk them by pointer, as an index into records this large costs 16-bit
// code a multiplication and a long address at every use.
constexpr uint8_t kMaxFiles = 1 + boot::kMaxStartups;
extern TBootFile Files[kMaxFiles];
extern uint8_t FileCount;

// The file's new bytes, in one buffer that the next call reuses.
const boot::TOutput &RenderFile(const TBootFile &file);

// Reports a failed file operation; the exit code.
int FailFile(const char *path, uint16_t error);

// Replaces every changed file safely; a read-only one only with consent.
int ApplyChanges(bool readOnlyConsent);

int RunSetup(const char *tail, size_t length);
