#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kvr {

// kvr --dump FILE: a readable listing of a menu program or bare image.
int run_dump(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// kvr --decompile FILE [-o OUT.KVR]: a menu source that compiles back to the
// same image, on `out` or into OUT.KVR (which replaces an older file whole).
int run_decompile(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kvr
