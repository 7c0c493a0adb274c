#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "compiler/compile_flow.h"
#include "dos/dos_services.h"

namespace kvr {

// The menu program on DOS, written to a temporary file beside the file it is
// to replace (`~KV` and five digits, in the target's folder) and put in its
// place only once it is complete, so that a failed compilation never touches
// an earlier program and never leaves a part of one. The temporary file goes
// with the object unless it was committed.
class dos_replacement_file final : public program_file {
 public:
  dos_replacement_file() = default;
  dos_replacement_file(const dos_replacement_file&) = delete;
  dos_replacement_file& operator=(const dos_replacement_file&) = delete;
  ~dos_replacement_file() { discard(); }

  // Creates the temporary file for `target` (a name of at most 32
  // characters). What DOS answered: an error when nothing was created, or
  // when `target` is a folder or a read-only file that could not be replaced.
  dos::result create(std::string_view target);

  // A failed write is remembered and fails the commit.
  void write(std::span<const std::uint8_t> piece) override;

  // Puts the program in place of the target. Empty when it is there, else
  // why not; the temporary file is gone either way, except when the earlier
  // program was deleted and the rename failed: then it is kept, holding the
  // only program left.
  std::string_view commit() override;
  std::string_view kept_as() const override {
    return kept_ ? temporary_name() : std::string_view();
  }

  // Closes and removes the temporary file, if there still is one.
  void discard();

  std::string_view temporary_name() const { return {temporary_, temporary_length_}; }

 private:
  static constexpr std::size_t name_room = 40;

  char target_[name_room];
  std::size_t target_length_ = 0;
  char temporary_[name_room];
  std::size_t temporary_length_ = 0;
  dos::handle file_ = 0;
  bool open_ = false;
  bool exists_ = false;
  std::uint16_t write_error_ = 0;
  bool disk_full_ = false;
  bool kept_ = false;
};

}  // namespace kvr
