/*
 * Expands a message in one pass, copying plain stretches whole and letting each argument write
 * itself by its own kind.
 */
#include "source/message_format.h"

namespace kvr {

void message_arg::write_to(text_sink& out) const {
  switch (kind_) {
    case kind::text:
      out.write(text_);
      break;
    case kind::character:
      out.write(std::string_view(&character_, 1));
      break;
    case kind::number:
      out.write(decimal(number_).text());
      break;
  }
}

void write_message(text_sink& out, std::string_view format, message_args args) {
  auto next = args.begin();
  std::size_t plain = 0;  // start of the text not yet written
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A lone % at the very end stays plain text. Elsewhere the letter after % is not checked, and
    // a conversion without an argument left writes nothing.
    if (format[i] != '%' || i + 1 == format.size()) continue;
    out.write(format.substr(plain, i - plain));
    const char conversion = format[++i];
    if (conversion == '%') {
      out.write("%");
    } else if (next != args.end()) {
      (next++)->write_to(out);
    }
    plain = i + 1;
  }
  out.write(format.substr(plain));
}

}  // namespace kvr
