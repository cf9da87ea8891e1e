#include "emu/dos/dos_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace k6emu {
namespace detail {

// Host errors map to the DOS error a program would meet for them.
uint16_t FromErrno(int error) {
  switch (error) {
  case ENOENT:
    return kFileNotFound;
  case ENOTDIR:
    return kPathNotFound;
  case EMFILE:
  case ENFILE:
    return kTooManyOpenFiles;
  default:
    return kAccessDenied;
  }
}

DosFiles::DosFiles(std::string driveC, std::string currentDir,
                   unsigned maxHandles, uint64_t diskFree, unsigned writeFailAt)
    : driveC_(std::move(driveC)), currentDir_(std::move(currentDir)),
      diskFree_(diskFree), writeFailAt_(writeFailAt) {
  if (currentDir_.empty())
    currentDir_ = driveC_;
  driveC_ = Canonical(driveC_);
  currentDir_ = Canonical(currentDir_);
  // The table always holds the five standard handles, and DOS's JFT has
  // room for at most 255.
  table_.resize(std::min(255u, std::max(5u, maxHandles)));
  table_[0].kind = table_[1].kind = table_[2].kind = Kind::Console;
  table_[3].kind = Kind::Aux;
  table_[4].kind = Kind::Printer;
}

DosFiles::~DosFiles() {
  for (Entry &entry : table_)
    if (entry.kind == Kind::File)
      close(entry.fd);
}

int DosFiles::FreeHandle() const {
  for (size_t i = 0; i < table_.size(); ++i)
    if (table_[i].kind == Kind::Free)
      return int(i);
  return -1;
}

const DosFiles::Entry *DosFiles::FileEntry(uint16_t handle) const {
  if (handle >= table_.size() || table_[handle].kind != Kind::File)
    return nullptr;
  return &table_[handle];
}

DosFiles::Kind DosFiles::KindOf(uint16_t handle) const {
  return handle < table_.size() ? table_[handle].kind : Kind::Free;
}

uint8_t DosFiles::ModeOf(uint16_t handle) const {
  return handle < table_.size() ? table_[handle].mode : 0;
}

uint16_t DosFiles::Create(const std::string &dosPath, uint16_t attributes,
                          uint16_t *handle) {
  int slot = FreeHandle();
  if (slot < 0)
    return kTooManyOpenFiles;
  if (attributes & 0x18) // volume label or directory
    return kAccessDenied;
  Resolved file;
  if (uint16_t error = Resolve(dosPath, &file))
    return error;
  if (file.exists && (file.isDirectory || file.readOnly))
    return kAccessDenied;
  int fd =
      open(file.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return FromErrno(errno);
  if (attributes & kReadOnly)
    fchmod(fd, 0444); // DOS: read-only, yet this handle may still write
  // DOS marks every file it creates for the next backup.
  attributes_[file.host] =
      uint8_t((attributes & (kHidden | kSystem)) | kArchive);
  table_[slot] = Entry{Kind::File, fd, 2, false, file.host};
  *handle = uint16_t(slot);
  return kOk;
}

uint16_t DosFiles::Open(const std::string &dosPath, uint8_t mode,
                        uint16_t *handle) {
  uint8_t access = mode & 7;
  if (access > 2)
    return kInvalidAccess;
  int slot = FreeHandle();
  if (slot < 0)
    return kTooManyOpenFiles;
  Resolved file;
  if (uint16_t error = Resolve(dosPath, &file))
    return error;
  if (!file.exists)
    return kFileNotFound;
  if (file.isDirectory)
    return kAccessDenied;
  if (access != 0 && file.readOnly)
    return kAccessDenied; // checked here: the tests run as root
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  int fd = open(file.host.c_str(), kFlags[access] | O_CLOEXEC);
  if (fd < 0)
    return FromErrno(errno);
  table_[slot] = Entry{Kind::File, fd, access, false, file.host};
  *handle = uint16_t(slot);
  return kOk;
}

bool DosFiles::RedirectInput(const std::string &hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  table_[0] = Entry{Kind::File, fd, 0, false, hostPath};
  return true;
}

uint16_t DosFiles::Close(uint16_t handle) {
  if (handle >= table_.size() || table_[handle].kind == Kind::Free)
    return kInvalidHandle;
  if (table_[handle].kind == Kind::File)
    close(table_[handle].fd);
  table_[handle] = Entry{};
  return kOk;
}

uint16_t DosFiles::Read(uint16_t handle, uint8_t *buffer, uint16_t count,
                        uint16_t *done) {
  *done = 0;
  const Entry *entry = FileEntry(handle);
  if (!entry)
    return KindOf(handle) == Kind::Free ? kInvalidHandle : kOk;
  if (entry->mode == 1)
    return kAccessDenied;
  size_t total = 0;
  while (total < count) {
    ssize_t got = read(entry->fd, buffer + total, count - total);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return FromErrno(errno);
    }
    if (got == 0)
      break;
    total += size_t(got);
  }
  *done = uint16_t(total);
  return kOk;
}

uint16_t DosFiles::Write(uint16_t handle, const uint8_t *buffer, uint16_t count,
                         uint16_t *done) {
  *done = 0;
  if (handle >= table_.size() || table_[handle].kind == Kind::Free)
    return kInvalidHandle;
  Entry &entry = table_[handle];
  if (entry.kind != Kind::File) { // AUX and PRN: nothing is attached
    *done = count;
    return kOk;
  }
  if (entry.mode == 0)
    return kAccessDenied;
  if (++writes_ == writeFailAt_)
    return kWriteFault; // the disk fails this write, which writes nothing
  struct stat st;
  if (fstat(entry.fd, &st) != 0)
    return FromErrno(errno);
  uint64_t size = uint64_t(st.st_size);
  // A changed file is marked for the next backup, as DOS marks it.
  attributes_[entry.host] |= kArchive;
  off_t at = lseek(entry.fd, 0, SEEK_CUR);
  if (at < 0)
    return FromErrno(errno);
  uint64_t position = uint64_t(at);
  uint64_t room = size + std::min<uint64_t>(diskFree_, UINT64_MAX - size);
  entry.written = true;
  if (count == 0) { // DOS: truncate or extend the file to the position
    uint64_t length = std::min(position, room);
    if (ftruncate(entry.fd, off_t(length)) != 0)
      return FromErrno(errno);
    if (length > size)
      diskFree_ -= length - size;
    return kOk;
  }
  // The disk fills up: write what fits and report the short count.
  uint64_t fits = room > position ? room - position : 0;
  size_t wanted = size_t(std::min<uint64_t>(count, fits));
  size_t total = 0;
  while (total < wanted) {
    ssize_t put = write(entry.fd, buffer + total, wanted - total);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      if (total == 0)
        return FromErrno(errno);
      break;
    }
    total += size_t(put);
  }
  uint64_t end = position + total;
  if (end > size)
    diskFree_ -= end - size;
  *done = uint16_t(total);
  return kOk;
}

uint16_t DosFiles::Seek(uint16_t handle, uint8_t whence, uint32_t offset,
                        uint32_t *position) {
  *position = 0;
  if (handle >= table_.size() || table_[handle].kind == Kind::Free)
    return kInvalidHandle;
  if (whence > 2)
    return kInvalidFunction;
  const Entry &entry = table_[handle];
  if (entry.kind != Kind::File)
    return kOk; // a device has no position
  int64_t base = 0;
  if (whence == 1) {
    base = lseek(entry.fd, 0, SEEK_CUR);
  } else if (whence == 2) {
    struct stat st;
    if (fstat(entry.fd, &st) != 0)
      return FromErrno(errno);
    base = st.st_size;
  }
  int64_t delta = whence == 0 ? int64_t(offset) : int64_t(int32_t(offset));
  // DOS keeps the position as a 32-bit number and does not check it.
  uint32_t target = uint32_t(base + delta);
  if (lseek(entry.fd, off_t(target), SEEK_SET) < 0)
    return FromErrno(errno);
  *position = target;
  return kOk;
}

uint16_t DosFiles::Delete(const std::string &dosPath) {
  Resolved file;
  if (uint16_t error = Resolve(dosPath, &file))
    return error;
  if (!file.exists)
    return kFileNotFound;
  if (file.isDirectory || file.readOnly)
    return kAccessDenied;
  if (unlink(file.host.c_str()) != 0)
    return FromErrno(errno);
  attributes_.erase(file.host);
  return kOk;
}

uint16_t DosFiles::Rename(const std::string &oldPath,
                          const std::string &newPath) {
  Resolved from, to;
  if (uint16_t error = Resolve(oldPath, &from))
    return error;
  if (!from.exists)
    return kFileNotFound;
  if (uint16_t error = Resolve(newPath, &to))
    return error;
  // DOS never replaces a file by a rename, and this machine renames files
  // only; a read-only file may be renamed.
  if (to.exists || from.isDirectory)
    return kAccessDenied;
  if (rename(from.host.c_str(), to.host.c_str()) != 0)
    return FromErrno(errno);
  // The attributes go with the file, and so do its open handles.
  auto known = attributes_.find(from.host);
  if (known != attributes_.end()) {
    attributes_[to.host] = known->second;
    attributes_.erase(known);
  }
  for (Entry &entry : table_)
    if (entry.kind == Kind::File && entry.host == from.host)
      entry.host = to.host;
  return kOk;
}

uint16_t DosFiles::GetAttributes(const std::string &dosPath,
                                 uint16_t *attributes) {
  Resolved file;
  if (uint16_t error = Resolve(dosPath, &file))
    return error;
  if (!file.exists)
    return kFileNotFound;
  auto known = attributes_.find(file.host);
  *attributes = uint16_t((file.isDirectory ? kFolder : 0) |
                         (file.readOnly ? kReadOnly : 0) |
                         (known != attributes_.end() ? known->second : 0));
  return kOk;
}

uint16_t DosFiles::SetAttributes(const std::string &dosPath,
                                 uint16_t attributes) {
  Resolved file;
  if (uint16_t error = Resolve(dosPath, &file))
    return error;
  if (!file.exists)
    return kFileNotFound;
  if (file.isDirectory || (attributes & (kVolume | kFolder)))
    return kAccessDenied;
  // Read-only is the host file's write permission, so that it outlasts the
  // run; the other bits go to the side table.
  struct stat st;
  if (stat(file.host.c_str(), &st) != 0)
    return FromErrno(errno);
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & kReadOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (chmod(file.host.c_str(), mode) != 0)
    return FromErrno(errno);
  attributes_[file.host] = uint8_t(attributes & (kHidden | kSystem | kArchive));
  return kOk;
}

std::vector<FileAttributes> DosFiles::Attributes() const {
  std::vector<FileAttributes> files;
  for (const auto &known : attributes_) {
    struct stat st;
    if (stat(known.first.c_str(), &st) != 0)
      continue;
    uint8_t readOnly = (st.st_mode & S_IWUSR) ? 0 : kReadOnly;
    files.push_back({DosPath(known.first), uint8_t(known.second | readOnly)});
  }
  std::sort(files.begin(), files.end(),
            [](const FileAttributes &a, const FileAttributes &b) {
              return a.Path < b.Path;
            });
  return files;
}

uint16_t DosFiles::DeviceInfo(uint16_t handle, uint16_t *info) {
  switch (KindOf(handle)) {
  case Kind::Free:
    return kInvalidHandle;
  case Kind::Console:
    *info = 0x80D3; // device: console input and output
    return kOk;
  case Kind::Aux:
    *info = 0x80C0;
    return kOk;
  case Kind::Printer:
    *info = 0xA0C0;
    return kOk;
  case Kind::File:
    // The information names drive C: (2), and bit 6 stays set until the file is
    // written, as DOS reports a file not yet written.
    *info = uint16_t(2 | (table_[handle].written ? 0 : 0x40));
    return kOk;
  }
  return kInvalidHandle;
}

} // namespace detail
} // namespace k6emu
