// The paths of the emulated machine's file system: DOS paths on drive C:
// resolved to host paths below its folder, whose names DOS sees in their
// 8.3 form and upper case, and the other way, a host file's DOS path.
#include "emu/dos/dos_files.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <algorithm>

namespace k6emu {
namespace detail {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string UpperCase(std::string text) {
  for (char &c : text)
    c = Upper(c);
  return text;
}

std::string LowerCase(std::string text) {
  for (char &c : text)
    c = Lower(c);
  return text;
}

// The entry of folder whose name is the DOS name wanted (compared in upper
// case); the first in sorted order if several host names differ only in case.
bool FindEntry(const std::string &folder, const std::string &dosName,
               std::string *found) {
  DIR *dir = opendir(folder.c_str());
  if (!dir)
    return false;
  std::vector<std::string> matches;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (UpperCase(name) == dosName)
      matches.push_back(name);
  }
  closedir(dir);
  if (matches.empty())
    return false;
  std::sort(matches.begin(), matches.end());
  *found = matches.front();
  return true;
}

bool IsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasWildcard(const std::string &name) {
  return name.find_first_of("*?") != std::string::npos;
}

} // namespace

// The canonical form of a host path, so that ".." can stop at C:\ and a
// file below C:\ has one DOS path.
std::string Canonical(const std::string &folder) {
  char *real = realpath(folder.c_str(), nullptr);
  if (!real)
    return folder;
  std::string result = real;
  free(real);
  return result;
}

std::string DosName(const std::string &component) {
  if (component == "." || component == "..")
    return component;
  size_t dot = component.find('.');
  std::string base = component.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
  if (base.size() > 8)
    base.resize(8);
  if (ext.size() > 3)
    ext.resize(3);
  return UpperCase(ext.empty() ? base : base + "." + ext);
}

uint16_t DosFiles::Resolve(const std::string &dosPath, Resolved *out) const {
  std::string rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (Upper(rest[0]) != 'C')
      return kPathNotFound; // the machine has drive C: only
    rest = rest.substr(2);
  }
  std::string folder = currentDir_;
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    folder = driveC_;
    rest = rest.substr(1);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = rest.find_first_of("\\/", start);
    parts.push_back(rest.substr(start, end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  // An empty name (the drive or a folder ended by a backslash) names no
  // file; DOS reports the path as not found.
  for (const std::string &part : parts)
    if (part.empty())
      return kPathNotFound;

  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string name = DosName(parts[i]);
    if (name == ".") {
      if (last) {
        out->host = folder;
        out->exists = out->isDirectory = true;
        return kOk;
      }
      continue;
    }
    if (name == "..") {
      if (folder == driveC_)
        return kPathNotFound;
      size_t slash = folder.find_last_of('/');
      folder = slash == 0 ? "/" : folder.substr(0, slash);
      if (last) {
        out->host = folder;
        out->exists = out->isDirectory = true;
        return kOk;
      }
      continue;
    }
    if (HasWildcard(name))
      return last ? kFileNotFound : kPathNotFound;
    std::string found;
    bool exists = FindEntry(folder, name, &found);
    std::string path = folder + "/" + (exists ? found : LowerCase(name));
    if (!last) {
      if (!exists || !IsDirectory(path))
        return kPathNotFound;
      folder = path;
      continue;
    }
    out->host = path;
    out->exists = exists;
    if (exists) {
      struct stat st;
      if (stat(path.c_str(), &st) != 0)
        return FromErrno(errno);
      out->isDirectory = S_ISDIR(st.st_mode);
      out->readOnly = !(st.st_mode & S_IWUSR);
    }
  }
  return kOk;
}

std::string DosFiles::CurrentDirectory() const {
  return DosPath(currentDir_).substr(3);
}

std::string DosFiles::DosPath(const std::string &hostPath) const {
  std::string host = Canonical(hostPath);
  std::string root = driveC_ == "/" ? driveC_ : driveC_ + "/";
  std::string rest;
  if (host.compare(0, root.size(), root) == 0)
    rest = host.substr(root.size());
  else if (host != driveC_)
    rest = host.substr(host.find_last_of('/') + 1); // outside: C:\NAME
  std::string path = "C:\\";
  for (size_t start = 0; start < rest.size();) {
    size_t end = std::min(rest.find('/', start), rest.size());
    if (start > 0)
      path += '\\';
    path += DosName(rest.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

} // namespace detail
} // namespace k6emu
