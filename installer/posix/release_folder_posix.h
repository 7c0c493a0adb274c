#pragma once

#include <filesystem>

namespace install {

// Whether `folder` is the release folder or lies anywhere inside it, however either is named:
// the folders are compared as the same file, not by their names.
bool within_release_folder(const std::filesystem::path& folder,
                           const std::filesystem::path& release);
// The same for folders already open: the parents of `folder` are reached through its own "..",
// whatever name it was opened by.
bool within_release_folder(int folder, int release);

}  // namespace install
