#pragma once

#include <string>
#include <string_view>

#include "source/text_sink.h"

namespace kvr {

// Hands `target` whole lines: the pieces a report is written in are kept
// until its line ends, so that an unbuffered stream (standard error) takes
// each report in one write. The program's own control sequences (colours)
// pass between the pieces, as they must reach the target past its escaping.
class whole_line_sink final : public text_sink {
 public:
  explicit whole_line_sink(text_sink& target) : target_(target) {}
  whole_line_sink(const whole_line_sink&) = delete;
  whole_line_sink& operator=(const whole_line_sink&) = delete;
  ~whole_line_sink() { pass_on(); }

  void write(std::string_view text) override {
    line_.append(text);
    if (!line_.empty() && line_.back() == '\n') pass_on();
  }
  void write_controls(std::string_view controls) override {
    pass_on();
    target_.write_controls(controls);
  }

 private:
  void pass_on() {
    if (line_.empty()) return;
    target_.write(line_);
    line_.clear();
  }

  text_sink& target_;
  std::string line_;  // kept between lines for its capacity
};

}  // namespace kvr
