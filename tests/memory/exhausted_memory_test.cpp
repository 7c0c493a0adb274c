// Exhausted memory at every allocation of a whole run of the compiler: each
// run must stop with the out-of-memory message and status 10, leave no menu
// program and no temporary file behind, and leave an earlier menu program
// exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/driver.h"
#include "tests/memory/failing_allocator.h"
#include "tests/support/files.h"
#include "tests/support/temporary_folder.h"

namespace kvr {
namespace {

using memory_test::armed_allocator;
using memory_test::failure_mode;
namespace fs = std::filesystem;

constexpr std::string_view out_of_memory_end = "No more memory availableCompilation terminated";

struct memory_case {
  const char* name;
  const char* source;
  int clean_status;
};

const memory_case memory_cases[] = {
    {"Small", "c: cursor () mouse (cursor (c))\n", exit_generated},
    {"MenusButtonsCursorsMouse",
     "sensitivity (8, 12) hysteresis (3 3) enablebeep (yes) position (lowerright (70, 20))\n"
     "exitmenu ('Leave') comment ('Spreadsheet menus') comment (\"ready\")\n"
     "main: menu (title ('Main') footer ('F1 help') width (30)\n"
     "  item ('Save', keys ('/fs' [enter])), item ('Files', menu (files)),\n"
     "  item ('Slow', cursor (slow)), position (upperleft (1 1)))\n"
     "files: menu (item ('Open', keys ([c-o] [&d13])) item ('Quit', keys ([esc] \"q\")))\n"
     "slow: cursor (up ([up]) down ([down]) left ([left]) right ([right]) sensitivity (20 20))\n"
     "pick: button (menu (main))\n"
     "both: button (keys ([&h1C0D]), button (left = pick), cursor (slow))\n"
     "mouse (left (pick) right (both) leftright (both) cursor (slow))\n",
     exit_generated},
    {"Errors",
     "expertmode (yes) novicemode (yes)\n"
     "bogus (skipped ('(' nested (deeper) \")\") more)\n"
     "m: menu (width (200) item ('a', keys ([nokey] [&d9x])))\n"
     "m: cursor (hysteresis (0 0))\n"
     "mouse (left (undefined) both (m)\n"
     "menu (title ('unterminated\n"
     "  (( open until the end\n",
     exit_not_generated},
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const memory_case& c, std::ostream* out) { *out << c.name; }

// Its buffer is allocated before the allocator is armed, so that only the
// compiler's own allocations are counted and failed.
class fixed_output : public std::streambuf {
 public:
  explicit fixed_output(std::size_t capacity) : buffer_(capacity) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  std::string text() const { return std::string(pbase(), pptr()); }
  bool overflowed() const { return overflowed_; }

 protected:
  int_type overflow(int_type) override {
    overflowed_ = true;
    return traits_type::eof();
  }

 private:
  std::vector<char> buffer_;
  bool overflowed_ = false;
};

struct run_result {
  int status = -1;
  std::string output;
  std::uint64_t attempts = 0;
  std::uint64_t failures = 0;
};

run_result run_compiler(const fs::path& source, std::uint64_t nth, failure_mode mode) {
  const std::vector<std::string> args{source.string()};
  fixed_output buffer(1 << 16);
  std::ostream out(&buffer);
  std::istringstream in;
  run_result result;
  {
    armed_allocator armed(nth, mode);
    result.status = run_kvr(args, in, out);
    result.attempts = armed.attempts();
    result.failures = armed.failures();
  }
  EXPECT_FALSE(buffer.overflowed()) << "the test's output buffer is too small";
  result.output = buffer.text();
  return result;
}

// A folder holding the source and, when asked, an earlier menu program.
class scratch_folder {
 public:
  fs::path source() const { return folder_.path() / "MENU.KVR"; }
  fs::path program() const { return folder_.path() / "MENU.COM"; }

  void prepare(std::string_view text, bool with_earlier_program) {
    for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove_all(entry.path());
    test_support::write_file(source(), text);
    if (with_earlier_program) test_support::write_file(program(), earlier_program());
  }

  std::vector<std::string> entries() const { return test_support::file_names(folder_.path()); }

  // Neither empty nor anything the compiler could write.
  static std::string earlier_program() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
    return bytes;
  }

 private:
  test_support::temporary_folder folder_{"kvr-memory"};
};

// What is wrong with a run stopped by a failed allocation; empty when nothing.
std::string stopped_run_problems(const run_result& run, const scratch_folder& folder,
                                 const std::vector<std::string>& left_alone, bool with_earlier) {
  std::string problems;
  if (run.failures == 0) problems += "the run made fewer allocations than the clean one; ";
  if (run.status != exit_out_of_memory) {
    problems += "status " + std::to_string(run.status) + "; ";
  }
  if (!run.output.ends_with(out_of_memory_end)) problems += "no out-of-memory message; ";
  const std::vector<std::string> entries = folder.entries();
  if (entries != left_alone) {
    problems += "the folder holds";
    for (const std::string& name : entries) problems += " " + name;
    problems += "; ";
  }
  if (with_earlier &&
      test_support::read_file(folder.program()) != scratch_folder::earlier_program()) {
    problems += "the earlier menu program changed; ";
  }
  return problems;
}

class exhausted_memory
    : public ::testing::TestWithParam<std::tuple<memory_case, failure_mode, bool>> {};

TEST_P(exhausted_memory, every_allocation_that_fails_stops_the_run_cleanly) {
  const auto [c, mode, with_earlier] = GetParam();
  scratch_folder folder;
  const std::vector<std::string> left_alone = with_earlier
                                                  ? std::vector<std::string>{"MENU.COM", "MENU.KVR"}
                                                  : std::vector<std::string>{"MENU.KVR"};

  // A run that nothing fails tells how many allocations there are to fail;
  // one before it makes the library's once-only allocations out of count.
  folder.prepare(c.source, with_earlier);
  run_compiler(folder.source(), 0, mode);
  folder.prepare(c.source, with_earlier);
  const run_result clean = run_compiler(folder.source(), 0, mode);
  ASSERT_EQ(clean.status, c.clean_status) << clean.output;
  ASSERT_GT(clean.attempts, 0u);
  if (c.clean_status == exit_generated) {
    ASSERT_EQ(folder.entries(), (std::vector<std::string>{"MENU.COM", "MENU.KVR"}));
    ASSERT_NE(test_support::read_file(folder.program()), scratch_folder::earlier_program());
  } else {
    ASSERT_EQ(folder.entries(), left_alone);
  }

  // Every failing allocation is named, with the story of the first one.
  std::string failing;
  std::string first_story;
  for (std::uint64_t nth = 1; nth <= clean.attempts; ++nth) {
    folder.prepare(c.source, with_earlier);
    const run_result run = run_compiler(folder.source(), nth, mode);
    const std::string problems = stopped_run_problems(run, folder, left_alone, with_earlier);
    if (problems.empty()) continue;
    failing += " " + std::to_string(nth);
    if (first_story.empty()) first_story = problems + "output:\n" + run.output;
  }
  EXPECT_TRUE(failing.empty()) << "of " << clean.attempts
                               << " allocations, these failed badly:" << failing
                               << "\nthe first: " << first_story;
}

// Text and program bytes kept in room made before the allocator is armed.
class kept_text final : public text_sink {
 public:
  kept_text() { text_.reserve(1 << 16); }
  void write(std::string_view text) override {
    if (text_.size() + text.size() <= text_.capacity()) text_.append(text);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class kept_program final : public program_output {
 public:
  kept_program() { bytes_.reserve(1 << 16); }
  void write(std::span<const std::uint8_t> piece) override {
    if (bytes_.size() + piece.size() <= bytes_.capacity()) {
      bytes_.insert(bytes_.end(), piece.begin(), piece.end());
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct small_memory_run {
  bool generated = false;
  bool out_of_memory = false;
  std::string output;
  std::vector<std::uint8_t> program;
  std::uint64_t attempts = 0;
};

// A compilation whose arena takes smaller blocks where the memory ends, as
// KVR.EXE's does, with allocation `nth` failing.
small_memory_run compile_in_small_memory(std::string_view source, std::uint64_t nth) {
  compile_options options;
  options.arena_block_bytes = 4096;
  options.arena_smallest_block_bytes = 256;
  memory_source bytes(source);
  kept_text text;
  kept_program program;
  small_memory_run run;
  {
    armed_allocator armed(nth, failure_mode::only_nth);
    {
      compilation compiling(bytes, text, options);
      run.generated = compiling.compile(program);
      run.out_of_memory = compiling.out_of_memory();
    }
    run.attempts = armed.attempts();
  }
  run.output = text.text();
  run.program = program.bytes();
  return run;
}

// Where a block cannot be had the arena asks for smaller ones, so a memory
// that ends (DOS's heap) is used to its end: every failed allocation either
// stops the run as above or lets it go on to the very program of a clean run.
TEST(exhausted_memory_with_smaller_blocks, a_block_that_cannot_be_had_is_asked_for_smaller) {
  const std::string_view source = memory_cases[1].source;
  const small_memory_run clean = compile_in_small_memory(source, 0);
  ASSERT_TRUE(clean.generated) << clean.output;

  int went_on = 0;
  for (std::uint64_t nth = 1; nth <= clean.attempts; ++nth) {
    const small_memory_run run = compile_in_small_memory(source, nth);
    if (run.out_of_memory) {
      EXPECT_TRUE(run.output.ends_with(out_of_memory_end)) << nth << ": " << run.output;
      EXPECT_FALSE(run.generated) << nth;
      continue;
    }
    EXPECT_TRUE(run.generated) << nth << ": " << run.output;
    EXPECT_EQ(run.program, clean.program) << nth;
    ++went_on;
  }
  EXPECT_GT(went_on, 0) << "no failed allocation was asked for again";
}

std::string case_name(const ::testing::TestParamInfo<exhausted_memory::ParamType>& info) {
  const auto [c, mode, with_earlier] = info.param;
  return std::string(c.name) + (mode == failure_mode::only_nth ? "_OnlyNth" : "_NthAndAfter") +
         (with_earlier ? "_OverEarlierProgram" : "_NoEarlierProgram");
}

INSTANTIATE_TEST_SUITE_P(sources, exhausted_memory,
                         ::testing::Combine(::testing::ValuesIn(memory_cases),
                                            ::testing::Values(failure_mode::only_nth,
                                                              failure_mode::nth_and_after),
                                            ::testing::Bool()),
                         case_name);

}  // namespace
}  // namespace kvr
