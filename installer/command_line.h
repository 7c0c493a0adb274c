#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/console.h"
#include "installer/installation_state.h"

namespace install {

// Upper-cases the text and takes out the options ("/" or "-" and a letter) wherever they stand,
// applying each to the state as it is met.
std::string normalize_answer(console& system, installation_state& state, std::string_view text);

// Each chooses its value or prints why not; the value then stays open.
void accept_application(console& system, installation_state& state, std::string_view text);
void accept_drive(console& system, installation_state& state, std::string_view text);
void accept_port(console& system, installation_state& state, std::string_view text);

// The program's arguments split into words at blanks and tabs, as DOS splits its command line.
std::vector<std::string> command_line_words(std::span<const std::string> arguments);

// Offers each word to accept_application while no application is chosen, then to accept_drive
// while no destination is chosen, then only to normalize_answer for its options.
void take_command_line_words(console& system, installation_state& state,
                             std::span<const std::string> words);

}  // namespace install
