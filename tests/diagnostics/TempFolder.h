// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vjm::testing {

class TempFolder {
  public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer rather
        // than a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "vjm-diag-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        myPath = made ? made : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw from the
        // destructor.
        std::filesystem::remove_all(myPath, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return myPath; }
    std::string operator/(const std::string& name) const { return myPath + "/" + name; }

  private:
    std::string myPath;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is written before
    // the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vjm::testing
