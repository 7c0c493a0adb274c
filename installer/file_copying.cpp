/*
 * Copies files from the default drive to a destination drive, and measures, renames, restores and
 * deletes files there, printing messages as it goes. A copy tries to read the whole file in one go
 * and falls back to chunks of 512 bytes when there is no memory for that. Either way the bytes go
 * into a staged file, which gets its final name only once all of them are written and is discarded
 * when writing fails. Sizes and free space are signed 32-bit numbers, with negative values for
 * errors, so large figures are capped and not allowed to wrap.
 */
#include "installer/file_copying.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace install {

namespace {

// Serves as the size of a chunk, as the spare room in the whole-file buffer and as the tolerance
// in read_whole_file. It must stay equal to the 512 by which file_size rounds.
constexpr std::size_t chunk_size = 512;

// Sizes live in signed 32 bits; anything larger than that reads as the largest size.
std::int32_t clamped(std::uint64_t bytes) {
  // The comparison is made in 64 bits, before the cast. Without it 3,000,000,000 bytes would turn
  // negative and be taken for an error code; with it they become 2147483647.
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(bytes, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t product(std::uint32_t sectors_per_cluster, std::uint32_t clusters,
                     std::uint32_t bytes_per_sector) {
  // Widening the first factor makes the multiplication 64 bits wide. 128 sectors x 65535 clusters
  // x 512 bytes is 4294901760, which is then capped.
  return clamped(std::uint64_t{sectors_per_cluster} * clusters * bytes_per_sector);
}

// Clusters 2 up to clusters + 1 of a 12-bit allocation table whose entry is 0.
std::uint32_t free_clusters(const allocation_info& info) {
  std::uint32_t count = 0;
  for (std::uint32_t cluster = 2; cluster <= info.clusters + 1u; ++cluster) {
    // Two entries share three bytes, so an entry starts at one and a half times its number:
    // cluster 2 at byte 3, cluster 3 at byte 4.
    const std::size_t at = cluster + cluster / 2;
    // A table shorter than the cluster count ends the counting, and the clusters it does not cover
    // are not counted as free.
    if (at + 1 >= info.table.size()) break;
    const unsigned word = info.table[at] | info.table[at + 1] << 8;
    // The word is low byte first. An odd cluster owns its upper 12 bits, an even one its lower 12.
    // For the bytes 00 00 01 from byte 3 on, cluster 2 reads 0x000 and is free, cluster 3 reads
    // 0x0100 >> 4 = 0x010 and is used.
    const unsigned entry = cluster % 2 == 1 ? word >> 4 : word & 0xFFFu;
    if (entry == 0) ++count;
  }
  return count;
}

// DOS 1 has no free-space function: count the free clusters in the drive's allocation table,
// which it only gives for the current drive.
std::int32_t free_space_from_allocation_table(dos_disks& system, int drive) {
  const int remembered = system.current_drive();
  // Drives count from 1 in the callers and from 0 in select_drive.
  if (!system.select_drive(drive - 1)) {
    system.select_drive(remembered);
    return -1;
  }
  const auto info = system.read_allocation_info();
  // Selected again before the result is looked at, so the user's drive comes back on failure too.
  system.select_drive(remembered);
  if (!info) return -1;
  return product(info->sectors_per_cluster, free_clusters(*info), info->bytes_per_sector);
}

enum class transfer { complete, read_failed, write_failed, disk_full };

// Holds references and views only, so it must not outlive the arguments of copy_file. The fail
// functions return false, which lets a caller report and give up in one statement.
struct copy_job {
  platform& system;
  destination_changes& changes;
  std::string_view prefix;
  std::string_view source_name;
  std::string_view destination_name;
  std::int32_t expected_size;

  void mark() const { system.print_console(". "); }
  bool fail(const std::string& message) const {
    system.print(message);
    return false;
  }
  bool fail_to_create() const {
    return fail("\nUnable to create " + std::string(destination_name) + " on drive " +
                std::string(prefix) + "\n");
  }
};

// The one read of whole-file mode; none after a failure has been reported.
std::optional<std::size_t> read_whole_file(const copy_job& job, dos_file& input,
                                           std::vector<char>& buffer) {
  const auto count = input.read(buffer);
  const std::string source(job.source_name);
  if (!count) {
    job.fail("\nError reading " + source + " from Corvane Disk\n");
    return std::nullopt;
  }
  // file_size rounds up to whole records: a sound file is at most 511 bytes shorter.
  const auto expected = static_cast<std::size_t>(job.expected_size);
  // The buffer has 512 bytes more than the expected size, so a file that is too long shows as a
  // count above it instead of being cut off unnoticed.
  if (*count + chunk_size < expected || *count > expected) {
    job.fail("\nInvalid file " + source + " on Corvane Disk\n");
    return std::nullopt;
  }
  return count;
}

transfer write_all(dos_file& output, std::span<const char> bytes) {
  const auto stored = output.write(bytes);
  if (!stored) return transfer::write_failed;
  // A write that succeeds but stores fewer bytes than asked means a full disk, as in DOS.
  return *stored < bytes.size() ? transfer::disk_full : transfer::complete;
}

transfer copy_chunks(const copy_job& job, dos_file& input, dos_file& output,
                     std::vector<char>& buffer) {
  for (;;) {
    const auto count = input.read(buffer);
    if (!count) return transfer::read_failed;
    // Only a read of 0 bytes ends the loop. A short chunk does not: 1300 bytes are read as 512,
    // 512, 276 and 0.
    if (*count == 0) return transfer::complete;
    const transfer written = write_all(output, std::span(buffer).first(*count));
    if (written != transfer::complete) return written;
    job.mark();
  }
}

bool report(const copy_job& job, transfer outcome) {
  const std::string prefix(job.prefix);
  switch (outcome) {
    case transfer::complete:
      return true;
    case transfer::read_failed:
      return job.fail("\nError reading " + std::string(job.source_name) + " from Corvane disk\n");
    case transfer::write_failed:
      return job.fail("\nError writing " + std::string(job.destination_name) + " on drive " +
                      prefix + "\n");
    case transfer::disk_full:
      return job.fail("\nNot enough room on drive " + prefix + "\n");
  }
  return false;
}

// Everything after the destination is staged; the staged file is closed by its placing.
bool fill_destination(const copy_job& job, dos_file& input, dos_file& output,
                      std::vector<char>& buffer, std::optional<std::size_t> whole_count) {
  job.mark();
  const transfer outcome = whole_count ? write_all(output, std::span(buffer).first(*whole_count))
                                       : copy_chunks(job, input, output, buffer);
  // Printed before the outcome is reported, so a failed write shows this mark too, ahead of its
  // message.
  job.mark();
  if (!report(job, outcome)) return false;
  // In whole-file mode the source was closed before staging; in chunked mode it is needed up to
  // the last read.
  if (!whole_count) input.close();
  return true;
}

// Everything after the source is open and the buffer is had.
bool copy_into_destination(const copy_job& job, dos_file& input, std::vector<char>& buffer,
                           bool chunked) {
  std::optional<std::size_t> whole_count;
  if (!chunked) {
    // Reading and checking come before staging, so a bad source file is refused while the
    // destination is still untouched.
    whole_count = read_whole_file(job, input, buffer);
    if (!whole_count) return false;
    job.mark();
    input.close();
  }
  auto staged = job.changes.stage();
  if (!staged) return job.fail_to_create();
  if (!fill_destination(job, input, staged->file, buffer, whole_count)) {
    job.changes.discard(std::move(*staged));
    return false;
  }
  // Placing also closes the staged file, so a failure to close is reported here as well, as a file
  // that could not be created.
  if (!job.changes.place(std::move(*staged), job.destination_name)) return job.fail_to_create();
  job.system.print(" Completed\n");
  return true;
}

}  // namespace

std::int32_t file_size(dos_disks& system, std::string_view name) {
  const record_count found = system.count_records(name);
  switch (found.status) {
    case name_status::bad_name:
      return -1;
    case name_status::not_found:
      return -2;
    case name_status::found:
      break;
  }
  return clamped(std::uint64_t{found.records} * 512);
}

std::int32_t free_space(dos_disks& system, int drive) {
  if (system.version().major == 0) return free_space_from_allocation_table(system, drive);
  const auto figures = system.disk_free(drive);
  if (!figures) return -1;
  return product(figures->sectors_per_cluster, figures->free_clusters, figures->bytes_per_sector);
}

bool copy_file(destination_changes& changes, std::string_view source_name,
               std::string_view destination_name, std::int32_t expected_size) {
  platform& system = changes.system();
  const std::string_view prefix = changes.prefix();
  // An error code from file_size (-1 or -2) becomes 0 here; cast to an unsigned size below, it
  // would ask for an enormous buffer.
  const copy_job job{system,      changes,          prefix,
                     source_name, destination_name, std::max(expected_size, 0)};
  system.print_console("Copying " + std::string(destination_name) + " to drive " +
                       std::string(prefix) + " ");
  auto opened = system.open_file(source_name);
  job.mark();
  if (!opened) return job.fail("\nCorvane disk not in default drive\n");
  auto buffer = system.allocate(static_cast<std::size_t>(job.expected_size) + chunk_size);
  // A failed first allocation is not an error yet. Only when 512 bytes cannot be had either does
  // the copy give up.
  const bool chunked = !buffer;
  if (chunked) buffer = system.allocate(chunk_size);
  if (!buffer) return job.fail("\nInsufficient Memory for installation\n");
  return copy_into_destination(job, *opened, *buffer, chunked);
}

bool rename_on_destination(platform& system, std::string_view prefix, std::string_view old_name,
                           std::string_view new_name) {
  const std::string composed = std::string(prefix) + std::string(old_name);
  // Prints nothing on failure; the caller can do so with unable_to_rename.
  if (!system.rename_file(composed, new_name)) return false;
  system.print(composed + " renamed to " + std::string(new_name) + "\n");
  return true;
}

void unable_to_rename(platform& system, const std::string& composed_old_name,
                      std::string_view new_name) {
  std::string line = "\nUnable to rename " + composed_old_name + " to " + std::string(new_name);
  if (const std::string_view reason = system.failure_reason(); !reason.empty()) {
    line += ": " + std::string(reason);
  }
  system.print(line + "\n");
}

void restore_on_destination(platform& system, std::string_view prefix, std::string_view old_name,
                            std::string_view new_name) {
  const std::string composed = std::string(prefix) + std::string(old_name);
  // A failed restore stays silent, and the caller is not told of it either.
  if (system.rename_file(composed, new_name)) {
    system.print(composed + " restored to " + std::string(new_name) + "\n");
  }
}

bool delete_on_destination(platform& system, std::string_view prefix, std::string_view name) {
  const std::string composed = std::string(prefix) + std::string(name);
  if (!system.delete_file(composed)) return false;
  system.print(composed + " deleted\n");
  return true;
}

}  // namespace install
