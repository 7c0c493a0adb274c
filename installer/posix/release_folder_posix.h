#pragma once

#include <filesystem>

namespace install {

// Whether `folder` is the release folder or lies anywhere inside it, however either is named:
// the folders are compared as the same file, not by their names.
bool within_release_folder(const std::filesystem::path& folder,
                           const std::filesystem::path& release);

}  // namespace install
