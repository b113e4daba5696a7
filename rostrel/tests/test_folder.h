// A fresh folder for one test, named after it and removed afterwards.
#ifndef ROSTREL_TESTS_TEST_FOLDER_H_
#define ROSTREL_TESTS_TEST_FOLDER_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

namespace rostrel {

class TestFolder {
 public:
  // root/work becomes the working directory, so "../.env" is root/.env.
  explicit TestFolder(const std::string& prefix)
      : old_cwd_(std::filesystem::current_path()),
        root_(std::filesystem::temp_directory_path() /
              (prefix + "_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root_ / "work");
    std::filesystem::current_path(root_ / "work");
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::current_path(old_cwd_, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Sets a variable of the process environment; nullptr unsets it.
  static void setEnv(const char* key, const char* value) {
    if (value == nullptr) {
      ::unsetenv(key);
    } else {
      ::setenv(key, value, 1);
    }
  }
  // Writes root/.env, the file the program reads as "../.env"; nullptr removes it.
  void writeEnvFile(const char* text) const {
    std::filesystem::remove(root_ / ".env");
    if (text != nullptr) std::ofstream(root_ / ".env") << text;
  }

  // Writes a small file, making its folders; relative paths are below work/.
  static void touch(const std::filesystem::path& path) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

 private:
  std::filesystem::path old_cwd_;
  std::filesystem::path root_;
};

}  // namespace rostrel

#endif  // ROSTREL_TESTS_TEST_FOLDER_H_
