// The actions of a button definition or a menu item, run in order: keys,
// menus, cursor definitions and the button definitions they reach.
#include "driver/driver_core.h"

#include "image/image_format.h"

namespace kvr::driver {

void driver_core::run(std::uint16_t actions) {
  // An explicit stack rather than recursion: the DOS driver runs this on
  // an interrupt's stack.
  struct frame {
    std::uint32_t next;  // offset of the next action entry
    std::uint8_t left;   // entries still to run
  };
  if (actions == 0) return;
  frame stack[max_depth];
  int depth = 0;
  int performed = 0;
  bool cut = false;  // something reached too deep or too far: one beep for all
  stack[depth++] = {actions + 1u, segment_.byte(actions)};
  while (depth > 0 && !segment_.damaged()) {
    frame& top = stack[depth - 1];
    if (top.left == 0) {
      --depth;
      continue;
    }
    if (++performed > max_actions) {
      cut = true;
      break;
    }
    const std::uint8_t* entry = segment_.at(top.next, image_format::action_entry_size);
    if (entry == nullptr) break;
    const std::uint8_t kind = entry[0];
    const std::uint16_t target = menu_segment::word_of(entry + 1);
    --top.left;
    top.next += kind == image_format::kind_button ? image_format::button_entry_size
                                                  : image_format::action_entry_size;
    switch (kind) {
      case image_format::kind_keys:
        type_sequence(target, 1);
        break;
      case image_format::kind_menu:
        pop_up(target);
        break;
      case image_format::kind_cursor:
        cursor_ = target;
        x_motion_.reset();
        y_motion_.reset();
        break;
      case image_format::kind_button: {
        const std::uint8_t combination = segment_.byte(top.next - 1);
        if (combination > image_format::max_combination || combination % 2 != 0) {
          segment_.mark_damaged();
        } else if (combination != 0) {
          bindings_[combination / 2] = target;
        } else if (target != 0 && depth < max_depth) {
          stack[depth++] = {target + 1u, segment_.byte(target)};
        } else if (target != 0) {
          cut = true;
        }
        break;
      }
      default:
        segment_.mark_damaged();
    }
  }
  if (cut) beep_if_enabled();
}

}  // namespace kvr::driver
