// The emulated machine's file system: drive C: and the current directory
// mapped to host folders, the process's handle table, DOS error codes, the
// files' attributes, the disk-free limit and a write fault. Internal to
// k6emu.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "emu/config.h"

namespace k6emu {
namespace detail {

// These are the DOS error codes the machine returns.
enum DosError : uint16_t {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccess = 12,
  kInvalidDrive = 15,
  kWriteFault = 0x1D,
};

// The attribute bits: those besides read-only and folder live in a side
// table, as the host has nothing to keep them in.
enum Attribute : uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolume = 0x08,
  kFolder = 0x10,
  kArchive = 0x20,
};

class DosFiles {
public:
  enum class Kind { Free, Console, Aux, Printer, File };

  DosFiles(std::string driveC, std::string currentDir, unsigned maxHandles,
           uint64_t diskFree, unsigned writeFailAt);
  ~DosFiles();
  DosFiles(const DosFiles &) = delete;
  DosFiles &operator=(const DosFiles &) = delete;

  // Each returns a DosError; results come through the pointers.
  uint16_t Create(const std::string &dosPath, uint16_t attributes,
                  uint16_t *handle);
  uint16_t Open(const std::string &dosPath, uint8_t mode, uint16_t *handle);
  uint16_t Close(uint16_t handle);
  uint16_t Read(uint16_t handle, uint8_t *buffer, uint16_t count,
                uint16_t *done);
  uint16_t Write(uint16_t handle, const uint8_t *buffer, uint16_t count,
                 uint16_t *done);
  uint16_t Seek(uint16_t handle, uint8_t whence, uint32_t offset,
                uint32_t *position);
  uint16_t Delete(const std::string &dosPath);
  // Renames or moves a file within drive C:; it never replaces one.
  uint16_t Rename(const std::string &oldPath, const std::string &newPath);
  uint16_t GetAttributes(const std::string &dosPath, uint16_t *attributes);
  uint16_t SetAttributes(const std::string &dosPath, uint16_t attributes);
  // The current directory as INT 21h AH=47h gives it: no drive, no
  // leading backslash, empty at the root.
  std::string CurrentDirectory() const;
  uint16_t DeviceInfo(uint16_t handle, uint16_t *info);
  // Puts a host file behind handle 0, read-only, as the shell does for
  // "< FILE"; false if it cannot be opened.
  bool RedirectInput(const std::string &hostPath);

  // Free for a handle that is out of range or not open.
  Kind KindOf(uint16_t handle) const;
  // The access mode a file handle was opened with (0, 1 or 2).
  uint8_t ModeOf(uint16_t handle) const;

  uint64_t DiskFree() const { return diskFree_; }
  // The attributes of every file the side table holds that still exists.
  std::vector<FileAttributes> Attributes() const;
  // Gives the DOS path of a host file: its path below drive C:'s folder (e.g.
  // C:\ZARMO\ZARMOCHK.EXE), or C:\NAME for a file outside that folder.
  std::string DosPath(const std::string &hostPath) const;

private:
  struct Entry {
    Kind kind = Kind::Free;
    int fd = -1;
    uint8_t mode = 2;
    bool written = false;
    std::string host; // the file's host path, for its archive bit
  };
  struct Resolved {
    std::string host; // the host path (an existing entry's real name)
    bool exists = false;
    bool isDirectory = false;
    bool readOnly = false; // no owner write permission
  };

  uint16_t Resolve(const std::string &dosPath, Resolved *out) const;
  int FreeHandle() const;
  const Entry *FileEntry(uint16_t handle) const;

  std::string driveC_, currentDir_;
  uint64_t diskFree_;
  unsigned writeFailAt_, writes_ = 0;
  std::vector<Entry> table_;
  // Hidden, system and archive by host path, for every file that was
  // given attributes, created, written or renamed.
  std::map<std::string, uint8_t> attributes_;
};

// Maps a host error (errno) to the DOS error a program would meet for it,
// since a program only knows DOS's codes.
uint16_t FromErrno(int error);

// The canonical form of a host path, so that ".." can stop at C:\ and a
// file below C:\ has one DOS path; a path that does not exist stays as
// given.
std::string Canonical(const std::string &folder);

// Gives DOS's 8.3 form of one path component in upper case, as DOS shows a
// host name ("zarmowin.exe" -> "ZARMOWIN.EXE", "longfilename.text" ->
// "LONGFILE.TEX").
std::string DosName(const std::string &component);

} // namespace detail
} // namespace k6emu
