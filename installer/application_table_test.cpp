/*
 * Checks the hand-typed application rows against the rules the batch files and file copying rely
 * on, then the reading of menu words and the memory sum. The table tests walk the real constant
 * table, while the reading tests run on a simulated platform whose messages and journal of file
 * calls are compared exactly.
 */
#include "installer/application_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/menu_program_words.h"
#include "tests/support/platform_simulated.h"

namespace install {
namespace {

using ::testing::ElementsAre;

// Joins the matching source names in set order, each followed by a space, so one string comparison
// checks which files carry the flag, how many there are and their order.
std::string count_flags(const application_entry& entry, std::uint16_t flag) {
  std::string names;
  for (const file_record& record : entry.file_set) {
    if (record.flags & flag) names += std::string(record.source_name) + " ";
  }
  return names;
}

// The rows are typed by hand: check what each must hold for the installation to work.
TEST(application_table, every_entry_installs_its_own_menu_program_and_one_driver) {
  for (const application_entry& entry : application_table) {
    SCOPED_TRACE(std::string(entry.name));
    // Without an alias no MOUSE.BAT is written and AUTOEXEC.BAT starts the driver by its own name,
    // so such a set must hold no menu program.
    if (entry.command_alias.empty()) {
      EXPECT_EQ(count_flags(entry, file_flags::menu_program), "");
      EXPECT_EQ(count_flags(entry, file_flags::driver), "DOZEZOR.COM ");
      continue;
    }
    ASSERT_FALSE(entry.file_set.empty());
    // AUTOEXEC.BAT passes the alias to MOUSE.BAT, which runs M_%1, so the menu program's file name
    // must be built from the alias.
    EXPECT_EQ(entry.file_set[0].source_name, "M_" + std::string(entry.command_alias) + ".COM");
    EXPECT_EQ(entry.file_set[0].flags, file_flags::menu_program);
    EXPECT_EQ(count_flags(entry, file_flags::driver), "TALVORIN.COM ");
    for (const file_record& record : entry.file_set) {
      EXPECT_EQ((record.flags & file_flags::backup) != 0, !record.backup_name.empty());
    }
  }
}

TEST(application_table, every_listed_name_is_accepted_and_long_names_share_a_set) {
  for (const std::string_view line : application_list_lines) {
    // The name starts after three spaces and ends at the next one: for LOTUS the space is found at
    // 8, and 8 - 3 gives 5 characters.
    const std::string name(line.substr(3, line.find(' ', 3) - 3));
    EXPECT_TRUE(find_application(name)) << line;
  }
  const struct {
    const char* long_name;
    const char* listed_name;
  } pairs[] = {{"MULTIPLAN", "MP80"},  {"VISICALC", "VC80"},     {"SUPERCALC", "SC3"},
               {"WORDSTAR", "WS"},     {"MICROSOFT", "DOZEZOR"}, {"FLASHCALC", "FC"},
               {"SYMPHONY", "ACCESS"}, {"FRAMEWORK", "FW"}};
  for (const auto& pair : pairs) {
    ASSERT_TRUE(find_application(pair.long_name)) << pair.long_name;
    // Equal addresses mean one shared array, which is stricter than two sets with equal contents.
    EXPECT_EQ(find_application(pair.long_name)->file_set.data(),
              find_application(pair.listed_name)->file_set.data())
        << pair.long_name;
  }
  EXPECT_EQ(application_table.size(), 23u);
}

TEST(application_table, only_the_two_framework_entries_are_framework) {
  std::string framework;
  for (const application_entry& entry : application_table) {
    if (is_framework(entry)) framework += std::string(entry.name) + " ";
  }
  EXPECT_EQ(framework, "FRAMEWORK FW ");
}

TEST(application_table, back_ups_keep_what_the_user_had) {
  EXPECT_THAT(count_flags(*find_application("PE"), file_flags::backup), "PE.PRO PE.HLP ");
  // Records 0 and 1 are the menu program and the driver, so the backed-up files start at 2.
  EXPECT_EQ(find_application("PE")->file_set[2].backup_name, "OLDPE.PRO");
  EXPECT_EQ(find_application("PE")->file_set[3].backup_name, "OLDPE.HLP");
  const file_record& plain = find_application("PLAIN")->file_set[2];
  EXPECT_EQ(plain.source_name, "PLAIN.COM");
  EXPECT_EQ(plain.backup_name, "OLDPLAIN.COM");
}

// A menu program whose image header holds `cells` and `bytes`, behind the loader.
std::string menu_program(std::uint16_t cells, std::uint16_t bytes) {
  return test_support::menu_program_with_words(std::string(1500, '\x90'), cells, bytes);
}

TEST(read_menu_word, reads_little_endian_words_from_the_release_disk_and_closes_the_file) {
  simulated_platform system;
  system.put_file("M_LOTUS.COM", menu_program(150, 0xB0C0));

  // Both bytes of B0C0h are above 7Fh, so a sign-extended or swapped byte would change the result.
  EXPECT_EQ(read_menu_word(system, "M_LOTUS.COM", menu_bytes_offset).value, 0xB0C0);
  EXPECT_EQ(read_menu_word(system, "M_LOTUS.COM", menu_cells_offset).value, 150);
  EXPECT_EQ(system.messages(), "");
  EXPECT_THAT(system.journal(), ElementsAre("open A:M_LOTUS.COM", "seek A:M_LOTUS.COM 1432",
                                            "read A:M_LOTUS.COM 2 -> 2", "close A:M_LOTUS.COM",
                                            "open A:M_LOTUS.COM", "seek A:M_LOTUS.COM 1430",
                                            "read A:M_LOTUS.COM 2 -> 2", "close A:M_LOTUS.COM"));
}

TEST(read_menu_word, says_why_there_is_no_word) {
  simulated_platform system;
  // This copy is on B: only, so the open must fail, as names without a drive are looked up on A:.
  system.add_drive('B').files["M_LOTUS.COM"] = menu_program(150, 1200);
  // The word at 1432 needs bytes 1432 and 1433, but 1433 bytes end after the first, so the read
  // gives 1 instead of 2.
  system.put_file("M_WS.COM", std::string(1433, '\0'));

  const menu_word missing = read_menu_word(system, "M_LOTUS.COM", menu_bytes_offset);
  const menu_word short_file = read_menu_word(system, "M_WS.COM", menu_bytes_offset);

  EXPECT_FALSE(missing.value);
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(short_file.value);
  EXPECT_TRUE(short_file.opened);

  EXPECT_EQ(system.messages(),
            "can't open M_LOTUS.COM\n"
            "\nInvalid file M_WS.COM on Corvane Disk\n");
  // The file is closed on the failing path too.
  EXPECT_EQ(system.journal().back(), "close A:M_WS.COM");
}

TEST(menu_memory_figure, adds_the_graphics_cells_to_the_text_figure) {
  const menu_figures menu{.bytes = 1200, .cells = 150};
  EXPECT_EQ(menu_memory_figure(menu, std::nullopt), 1200u);
  // (16 - 2) * 150 + 1200 = 3300; with 8-byte Hercules cells it is 6 * 150 + 1200 = 2100.
  EXPECT_EQ(menu_memory_figure(menu, ibm_graphics), 3300u);
  EXPECT_EQ(menu_memory_figure(menu, hercules_graphics), 2100u);

  // Not wrapped to 16 bits.
  EXPECT_EQ(menu_memory_figure({.bytes = 60000, .cells = 2000}, ibm_graphics), 88000u);
}

}  // namespace
}  // namespace install
