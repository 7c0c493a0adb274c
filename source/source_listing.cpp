#include "source/source_listing.h"

#include <cstdio>

#include "source/reports.h"

namespace kvr {

namespace {

bool is_quote(unsigned char c) { return c == '\'' || c == '"'; }

}  // namespace

std::string line_number_prefix(std::int64_t line_number, char mark) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%4lld%c\t", static_cast<long long>(line_number), mark);
  return prefix;
}

source_listing::source_listing(std::istream& source, std::ostream& out, bool listing_enabled)
    : reader_(source), out_(out), listing_enabled_(listing_enabled) {}

void source_listing::read_source_line(reports& report) {
  if (end_of_source_) return;
  scan_line_.clear();
  std::string raw;
  if (!reader_.read_line(raw, line_piece_limit)) {
    source_line_.clear();
    end_of_source_ = true;
    return;
  }
  ++line_number_;
  place_piece(raw);
  if (listing_enabled_) list_line(raw, report.reports_suppressed());
  report.count_line_read();
  clean_line(raw);
}

// An editor counts a line until its line feed, however many pieces it was read in.
void source_listing::place_piece(const std::string& raw) {
  if (previous_piece_ended_line_) {
    ++file_line_number_;
    file_column_offset_ = 0;
  } else {
    file_column_offset_ += previous_piece_length_;
  }
  previous_piece_length_ = raw.size();
  previous_piece_ended_line_ = !raw.empty() && raw.back() == '\n';
}

source_cursor source_listing::cursor_at(std::size_t column) const {
  return {source_line_,      line_number_,       column, end_of_source_, listing_enabled_,
          file_line_number_, file_column_offset_};
}

void source_listing::list_line(const std::string& raw, bool suppressed) {
  out_ << line_number_prefix(line_number_, suppressed ? '*' : '.');
  const std::string shown = raw.substr(0, raw.find('\0'));
  out_ << shown;
  // A piece of an overlong line, or a last line without a line end, still ends
  // its listing line so that the next output starts on a line of its own.
  if (shown.empty() || shown.back() != '\n') out_ << '\n';
}

// Outside quoted text the scanner sees 7-bit text without control characters,
// ending at a ";" comment; quoted text reaches it exactly as written.
void source_listing::clean_line(std::string& raw) {
  scan_line_.assign(raw.size(), '\0');
  unsigned char quote = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (quote == 0) {
      const unsigned char low = byte & 0x7F;
      if (byte == '\n') {
        raw.resize(i);
        scan_line_.resize(i);
        break;
      }
      if (low < 0x20) {
        scan_line_[i] = ' ';
      } else if (low == ';') {
        scan_line_[i] = '\0';
      } else {
        scan_line_[i] = static_cast<char>(low);
        if (is_quote(low)) quote = low;
      }
    } else {
      scan_line_[i] = static_cast<char>(byte);
      if (byte == quote) {
        if (i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == quote) {
          scan_line_[i + 1] = raw[i + 1];
          ++i;
        } else {
          quote = 0;
        }
      }
    }
  }
  source_line_ = raw.substr(0, raw.find('\0'));
}

}  // namespace kvr
