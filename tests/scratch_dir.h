// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Shared by the tests and the fuzz
// targets that need real files.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "vrasko") {
    std::string name = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) {
      path_ = name;
    }
  }
  ~ScratchDir() {
    if (!path_.empty()) {
      std::error_code ignored;  // nothing left to do about what stays
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Empty when the directory could not be made.
  const std::string& Path() const { return path_; }

  // Writes a file (relative to the directory), making its directories.
  void Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path full = std::filesystem::path(path_) / name;
    std::error_code ignored;  // a failure shows as a file the door cannot find
    std::filesystem::create_directories(full.parent_path(), ignored);
    std::ofstream(full, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};
