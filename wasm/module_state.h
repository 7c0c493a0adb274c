#pragma once

// What the page's requests share: the input of the last request and what it
// made, and the menus of the last menu program compiled or opened, which the
// menu screens and the trial read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/menu_trial.h"
#include "driver/event_script.h"
#include "image/image_model.h"
#include "language/definitions.h"

namespace kvr::wasm {

struct request {
  std::vector<char> input;
  std::vector<std::uint8_t> program;
  std::string text;
};

// A trial of the loaded program's menus (it reads the loaded image).
struct trial_run {
  trial_run(std::span<const std::uint8_t> bytes, const image_model::menu_image& image)
      : trial(bytes, image), player(trial.core()) {}
  menu_trial trial;
  driver::event_player player;
};

struct loaded_program {
  image_model::menu_image image;
  std::vector<std::uint8_t> image_bytes;
  std::vector<std::optional<std::string>> menu_labels;
};

request& current();

// The menus of the last program; none before one was compiled or opened.
std::optional<loaded_program>& loaded();

// Keeps the menus of `program` (a whole menu program), with the labels the
// source's definitions give its menus (none for an opened program).
void load_program(std::span<const std::uint8_t> program, const definition_state* definitions);

// The 80 x 25 cells the last screen request drew: a byte and a look each.
std::vector<std::uint8_t>& screen_cells();

}  // namespace kvr::wasm
