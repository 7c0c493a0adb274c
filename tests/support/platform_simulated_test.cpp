/*
 * Checks the simulated platform that installer tests run on: planned faults, file ownership, disk
 * space and scripted keys. Each test sets up drives, files, faults or keystrokes first, then makes
 * the calls a program would make and compares results, journal or screen. Faults count calls per
 * operation and file, so the order of the calls within a test matters.
 */
#include "tests/support/platform_simulated.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace install {
namespace {

using ::testing::ElementsAre;

// Writes the file afresh: creating never replaces one.
std::optional<std::size_t> write_new(simulated_platform& system, std::string_view name,
                                     const std::string& bytes) {
  // The result is ignored because the file need not exist yet.
  system.delete_file(name);
  auto file = system.create_file(name);
  if (!file) return std::nullopt;
  return file->write(bytes);
}

TEST(simulated_platform, fails_the_nth_call_that_concerns_the_named_file) {
  simulated_platform system;
  system.add_drive('B');
  system.fail(operation::write, 2, "b:x.com");

  EXPECT_EQ(write_new(system, "B:X.COM", "1"), 1u);
  // This write concerns another file and does not count, so the fault strikes the second write to
  // X.COM, the one of "3". It strikes once: the write of "4" succeeds.
  EXPECT_EQ(write_new(system, "B:Y.COM", "2"), 1u);
  EXPECT_EQ(write_new(system, "B:X.COM", "3"), std::nullopt);
  EXPECT_EQ(write_new(system, "B:X.COM", "4"), 1u);

  system.fail(operation::open, 1, "X.COM");  // on the default drive
  system.put_file("X.COM", "a");
  EXPECT_TRUE(system.open_file("B:X.COM"));
  EXPECT_FALSE(system.open_file("x.com"));
  EXPECT_TRUE(system.open_file("X.COM"));
}

TEST(simulated_platform, a_short_read_or_write_delivers_half_at_its_nth_call) {
  simulated_platform system;
  system.add_drive('B');
  system.put_file("X.COM", "abcdefgh");
  system.fail(operation::short_read, 2, "X.COM");
  system.fail(operation::short_write, 1, "B:Y.COM");

  auto input = system.open_file("X.COM");
  ASSERT_TRUE(input);
  std::array<char, 2> pair{};
  EXPECT_EQ(input->read(pair), 2u);
  // The short read delivers half of the two bytes asked for, so only "c" is consumed and the next
  // read goes on with "de".
  EXPECT_EQ(input->read(pair), 1u);
  EXPECT_EQ(input->read(pair), 2u) << "reading on after the short read";
  // Half of five bytes is rounded down to two.
  EXPECT_EQ(write_new(system, "B:Y.COM", "12345"), 2u);
  EXPECT_EQ(system.file("B:Y.COM"), "12");
  EXPECT_EQ(write_new(system, "B:Y.COM", "12345"), 5u);
}

TEST(simulated_platform, a_file_is_closed_once_by_whoever_holds_it_last) {
  simulated_platform system;
  system.put_file("X.COM", "ab");
  {
    auto first = system.open_file("X.COM");
    ASSERT_TRUE(first);
    // Moving hands the open file over without a journal entry. The two closes expected below come
    // from the assignment and from the end of the block, where second is the last holder.
    dos_file moved = std::move(*first);
    auto second = system.open_file("X.COM");
    ASSERT_TRUE(second);
    *second = std::move(moved);  // closes what second held
    EXPECT_FALSE(first->close()) << "a moved-from file holds nothing";
  }
  EXPECT_EQ(system.journal(), (std::vector<std::string>{"open A:X.COM", "open A:X.COM",
                                                        "close A:X.COM", "close A:X.COM"}));
}

TEST(simulated_platform, a_full_disk_stores_what_fits_and_reports_what_is_left) {
  simulated_platform system;
  simulated_drive& b = system.add_drive('B');
  b.capacity = 4096;
  b.sectors_per_cluster = 1;
  b.files["TALVORIN.COM"] = std::string(1000, 't');

  const auto figures = system.disk_free(2);
  ASSERT_TRUE(figures);
  // 4096 - 1000 leaves 3096 bytes, which is six whole clusters and 24 bytes over. The write below
  // still fills all 3096, since the drive stores by bytes.
  EXPECT_EQ(figures->free_clusters, 6) << "3096 bytes in clusters of 512";

  EXPECT_EQ(write_new(system, "B:M_LOTUS.COM", std::string(5000, 'm')), 3096u);
  EXPECT_EQ(system.file("B:M_LOTUS.COM")->size(), 3096u);
  EXPECT_EQ(write_new(system, "B:MOUSE.BAT", "x"), 0u);
  EXPECT_EQ(system.disk_free(2)->free_clusters, 0);
}

TEST(simulated_platform, types_the_script_and_shows_the_answers) {
  simulated_platform system;
  system.type("lotus\r" + std::string(90, 'x') + "\r\x03");

  EXPECT_EQ(system.read_answer(), "lotus");
  // An answer holds at most 79 characters; the other 11 are dropped and not left for the next
  // read.
  EXPECT_EQ(system.read_answer(), std::string(79, 'x'));
  EXPECT_TRUE(system.key_waiting());
  EXPECT_EQ(system.read_key(), 3);
  EXPECT_FALSE(system.key_waiting());
  EXPECT_EQ(system.unscripted_reads(), 0);
  // With the script used up, a read gets Enter and is counted, so a test can tell that the program
  // asked for more than was planned.
  EXPECT_EQ(system.read_key(), '\r');
  EXPECT_EQ(system.unscripted_reads(), 1);
  EXPECT_EQ(system.screen(), "lotus\n" + std::string(79, 'x') + "\n");
}

// Keys typed later keep their place in the queue; key_waiting sees them only once they are typed,
// while a read waits for them.
TEST(simulated_platform, keys_typed_later_wait_their_turn) {
  simulated_platform system;
  system.type_when_asked("lotus\r");
  system.type_after_polls(2, "com2\r");
  system.type("zz");
  system.end_input();

  EXPECT_FALSE(system.key_waiting()) << "typed only when asked";
  EXPECT_EQ(system.read_answer(), "lotus");
  // The poll before the first answer counts as well: two polls find nothing, and the third finds
  // com2.
  EXPECT_FALSE(system.key_waiting()) << "the second poll";
  EXPECT_TRUE(system.key_waiting());
  EXPECT_EQ(system.read_answer(), "com2");
  // Only the "zz" queued behind com2 is left to discard here.
  system.discard_typed_keys();
  EXPECT_EQ(system.keys_left(), "");
  EXPECT_TRUE(system.input_ended());
  EXPECT_EQ(system.read_answer(), "");
  EXPECT_EQ(system.unscripted_reads(), 0) << "an ended keyboard is no script run out";
}

}  // namespace
}  // namespace install
