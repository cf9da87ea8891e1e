// The emulated machine's file system: drive C: and the current directory
// mapped to host folders, the process's handle table, DOS error codes and
// the disk-free limit. Internal to k6emu.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace k6emu {
namespace detail {

// DOS error codes the machine returns.
enum DosError : uint16_t {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidAccess = 12,
};

class DosFiles {
public:
  enum class Kind { Free, Console, Aux, Printer, File };

  DosFiles(std::string driveC, std::string currentDir, unsigned maxHandles,
           uint64_t diskFree);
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
  uint16_t GetAttributes(const std::string &dosPath, uint16_t *attributes);
  uint16_t SetAttributes(const std::string &dosPath, uint16_t attributes);
  uint16_t DeviceInfo(uint16_t handle, uint16_t *info);
  // Puts a host file behind handle 0, read-only, as the shell does for
  // "< FILE"; false if it cannot be opened.
  bool RedirectInput(const std::string &hostPath);

  // Free for a handle that is out of range or not open.
  Kind KindOf(uint16_t handle) const;
  // The access mode a file handle was opened with (0, 1 or 2).
  uint8_t ModeOf(uint16_t handle) const;

  uint64_t DiskFree() const { return diskFree_; }

private:
  struct Entry {
    Kind kind = Kind::Free;
    int fd = -1;
    uint8_t mode = 2;
    bool written = false;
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
  std::vector<Entry> table_;
};

// DOS's 8.3 form of one path component, upper case ("zarmowin.exe" ->
// "ZARMOWIN.EXE", "longfilename.text" -> "LONGFILE.TEX").
std::string DosName(const std::string &component);

} // namespace detail
} // namespace k6emu
