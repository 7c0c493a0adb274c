#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/content_mark.h"

namespace install {

// The record of a run's changes, as it is kept on the destination and read back by the next run.
// Only this program writes it, and a record is trusted only when every part of it is what this
// program writes: the heading with its count of lines, lines that name nothing but the
// installer's own temporary files and the files an installation puts in place or backs up, bare
// names of the destination's own folder, each once, and the end line with the checksum of all
// before it. Anything else is a foreign record, and nothing is done with it.

// The record takes two files, written in turn, so that one whole record outlives a write that
// breaks off.
inline constexpr std::string_view record_names[] = {"INST0000.JN1", "INST0000.JN2"};

// One change as the record keeps it.
struct journal_entry {
  enum class verb {
    staged,     // NEW T: the temporary file `name` is made and written
    placed,     // PUT N T A: the temporary `temporary` becomes `name`; what was there went `aside`
    renamed,    // REN N B: `name` is backed up as `aside`
    removed,    // DEL N A: `name` is moved `aside` until the run keeps its changes
    committed,  // COMMIT: the run keeps its changes
  };
  verb what = verb::committed;
  std::string name;
  std::string temporary;
  std::string aside;     // empty when nothing was moved aside
  content_mark written;  // placed: what the temporary held once complete
  content_mark earlier;  // what the file moved aside held
};

// The line of the record for a change.
std::string line_of(const journal_entry& entry);

// The text of a record of these lines, as its file holds it.
std::string record_text(std::span<const std::string> lines);

// What the record files of a destination say, once both are read.
struct journal_reading {
  std::vector<std::string> files;  // the record files there, by their names
  // The latest whole record's changes; none when no record is whole because the first was being
  // written (nothing was changed then).
  std::optional<std::vector<journal_entry>> entries;
  // Empty, or the record file that is foreign and why, for a message: nothing may be done then.
  std::string foreign_file;
  std::string foreign_reason;
};

// Reads the record files from their texts (none for a file that is not there, or whose text could
// not be read: an empty string is a file that is there and empty).
journal_reading read_records(std::span<const std::optional<std::string>> texts);

// A record is a few hundred bytes; a file much larger is not one.
inline constexpr std::size_t largest_record = 16384;

}  // namespace install
