#include "host/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "host/file_kind.h"
#include "host/terminal_output.h"
#include "host/whole_files.h"

namespace kvr {

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one name.
constexpr int most_links = 40;

struct route {
  enum kind { replace, write_through, write_to_stream, refuse };
  kind how;
  std::string failure = {};  // for refuse
  int stream = -1;           // for write_to_stream
};

route refused(std::string failure) { return {route::refuse, std::move(failure)}; }

std::string system_reason(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// True when the folder holding `name` is in /proc, whose links stand for
// files that processes have open rather than for names.
bool in_proc(const fs::path& name) {
  const fs::path folder = name.has_parent_path() ? name.parent_path() : fs::path(".");
  struct statfs system {};
  return ::statfs(folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// True when following the links from `name` passes through /proc, as
// /dev/stdout does on its way to /proc/self/fd/1.
bool leads_through_proc(fs::path name) {
  for (int link = 0; link <= most_links; ++link) {
    if (in_proc(name)) return true;
    struct stat named {};
    if (::lstat(name.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return false;
    std::error_code error;
    const fs::path target = fs::read_symlink(name, error);
    if (error) return false;
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  return false;
}

// STDOUT_FILENO or STDERR_FILENO when `file` is the file open there, else -1.
int standard_stream_of(const struct stat& file) {
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open {};
    if (::fstat(stream, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
      return stream;
    }
  }
  return -1;
}

bool is_written_through(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

route route_of_link(const fs::path& name) {
  const bool open_file = leads_through_proc(name);
  struct stat target {};
  if (::stat(name.c_str(), &target) != 0) {
    const int error = errno;
    if (open_file) return refused("cannot be written: it leads to no open file");
    // A link to nothing is replaced, as a link to a file is.
    if (error == ENOENT) return {route::replace};
    return refused(system_reason("cannot be created", error));
  }
  if (open_file) {
    const int stream = standard_stream_of(target);
    if (stream >= 0) return {route::write_to_stream, {}, stream};
    if (S_ISREG(target.st_mode)) {
      return refused(
          "cannot be written: it leads through /proc to a file open in this process other than "
          "standard output or standard error; name the file itself");
    }
  } else if (S_ISREG(target.st_mode)) {
    return {route::replace};
  }
  if (is_written_through(target.st_mode)) return {route::write_through};
  return refused("cannot be written: it leads to " + std::string(file_kind(target.st_mode)));
}

route route_of(const fs::path& name) {
  struct stat named {};
  if (::lstat(name.c_str(), &named) != 0) {
    const int error = errno;
    if (in_proc(name)) return refused("cannot be written: it names no open file");
    if (error == ENOENT) return {route::replace};
    return refused(system_reason("cannot be created", error));
  }
  if (S_ISREG(named.st_mode)) return {route::replace};
  if (is_written_through(named.st_mode)) return {route::write_through};
  if (S_ISLNK(named.st_mode)) return route_of_link(name);
  return refused("cannot be written: it is " + std::string(file_kind(named.st_mode)));
}

// Opens a device or FIFO for writing (a FIFO waits for its reader) and makes
// sure that is what was opened; it is never truncated.
std::optional<int> open_device(const fs::path& name, std::string& failure) {
  const int descriptor = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    failure = system_reason("cannot be opened", errno);
    return std::nullopt;
  }
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !is_written_through(opened.st_mode)) {
    ::close(descriptor);
    failure = "cannot be written: it changed while it was opened";
    return std::nullopt;
  }
  return descriptor;
}

}  // namespace

output_file::written_through::~written_through() {
  if (descriptor >= 0) ::close(descriptor);
}

output_file::opening output_file::open(const fs::path& name) {
  route way = route_of(name);
  opening result;
  switch (way.how) {
    case route::refuse:
      result.failure = std::move(way.failure);
      break;
    case route::replace:
      if (auto file = replacement_file::create(name, &result.failure)) {
        result.file.emplace(output_file(std::move(*file)));
      } else {
        result.failure = "cannot be created: " + result.failure;
      }
      break;
    case route::write_through:
      if (auto descriptor = open_device(name, result.failure)) {
        result.file.emplace(output_file(written_through(*descriptor)));
      }
      break;
    case route::write_to_stream: {
      // A descriptor of its own, so that closing it leaves the stream open.
      const int descriptor = ::fcntl(way.stream, F_DUPFD_CLOEXEC, 0);
      if (descriptor < 0) {
        result.failure = system_reason("cannot be opened", errno);
      } else {
        result.file.emplace(output_file(written_through(descriptor)));
      }
      break;
    }
  }
  return result;
}

std::optional<std::string> output_file::commit(std::span<const std::uint8_t> bytes) {
  if (auto* file = std::get_if<replacement_file>(&how_)) return file->commit(bytes);
  written_through& device = std::get<written_through>(how_);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::optional<std::string> failure;
  const bool written = is_terminal(device.descriptor)
                           ? write_all(device.descriptor, escaped_for_terminal(text))
                           : write_all(device.descriptor, text);
  if (!written) failure = std::strerror(errno);
  const int descriptor = device.descriptor;
  device.descriptor = -1;
  if (::close(descriptor) != 0 && !failure) failure = std::strerror(errno);
  return failure;
}

}  // namespace kvr
