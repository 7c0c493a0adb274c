#include "source/message_format.h"

namespace kvr {

void message_arg::append_to(std::string& out) const {
  if (const auto* text = std::get_if<std::string_view>(&value_)) {
    out.append(*text);
  } else if (const auto* c = std::get_if<char>(&value_)) {
    out.push_back(*c);
  } else {
    out.append(std::to_string(std::get<std::int64_t>(value_)));
  }
}

std::string format_message(std::string_view format, message_args args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char conversion = format[++i];
    if (conversion == '%') {
      out.push_back('%');
    } else if (next != args.end()) {
      (next++)->append_to(out);
    }
  }
  return out;
}

}  // namespace kvr
