// A fresh folder for one test, removed with it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace tournament_tests {

struct Folder {
  std::filesystem::path path;
  // The process id in the name keeps test processes running at once from sharing a folder.
  explicit Folder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    // Clears whatever an earlier run with the same name and process id left behind.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  // Not copyable, so only one destructor removes the folder.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& file) const { return (path / file).string(); }
};

}  // namespace tournament_tests
