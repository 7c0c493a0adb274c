/*
 * Tests the short name functions: conversion to the stored field and back, refusal of names that
 * DOS would not take, and matching that ignores case.
 */
#include "installer/fat/fat_names.h"

#include <gtest/gtest.h>

#include <string>

namespace install {
namespace {

// The array has no terminating zero, so the string is built from its two ends.
std::string field_text(const short_name& name) { return std::string(name.begin(), name.end()); }

TEST(short_names, are_dos_names_upper_cased_and_padded) {
  const struct {
    const char* name;
    const char* field;
    const char* read_back;
  } cases[] = {
      {"m_lotus.com", "M_LOTUS COM", "M_LOTUS.COM"},
      {"MOUSE.BAT", "MOUSE   BAT", "MOUSE.BAT"},
      {"README", "README     ", "README"},
      {"A.B", "A       B  ", "A.B"},
      {"12345678.123", "12345678123", "12345678.123"},
      {"$$~&!.{}", "$$~&!   {} ", "$$~&!.{}"},
      // A first byte of E5h would mark the entry free: DOS stores 05h in its place.
      {"\xE5XTRA.TXT", "\x05XTRA   TXT", "\xE5XTRA.TXT"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::optional<short_name> name = to_short_name(row.name);
    // ASSERT leaves the test here when there is no name, before the next line dereferences it.
    ASSERT_TRUE(name);
    EXPECT_EQ(field_text(*name), row.field);
    // The expected field is read back, not the converted one, so an error in to_short_name cannot
    // hide one in readable_name.
    EXPECT_EQ(readable_name({reinterpret_cast<const std::uint8_t*>(row.field), 11}), row.read_back);
  }
}

TEST(short_names, refuse_what_dos_would_not_take_as_one_entry) {
  // "A.B.C" fails by its second dot, "MOUSE." by its empty extension and "A\tB" by a character
  // below 20h.
  for (const char* name : {"", ".", "..", ".BAT", "MOUSE.", "TOOLONGNAME.BAT", "MOUSE.BATX",
                           "A.B.C", "MY FILE.BAT", "*.BAT", "MOUSE.?AT", "B:MOUSE.BAT",
                           "DOS\\MOUSE.BAT", "DOS/MOUSE.BAT", "A+B.BAT", "A\tB", "[1].TXT"}) {
    EXPECT_FALSE(to_short_name(name)) << name;
  }
}

TEST(short_names, match_stored_names_without_regard_to_case) {
  const std::string stored = "Mouse   bat";
  const std::span field(reinterpret_cast<const std::uint8_t*>(stored.data()), 11);
  EXPECT_TRUE(same_short_name(field, *to_short_name("MOUSE.BAT")));
  EXPECT_FALSE(same_short_name(field, *to_short_name("MOUSE.BAK")));
}

}  // namespace
}  // namespace install
