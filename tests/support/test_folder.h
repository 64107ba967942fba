#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace pulsegram::testing {

// A folder of the test's own under /tmp for the files it writes and reads back, removed at the end.
class Folder {
public:
    Folder() {
        char path[] = "/tmp/pulsegram-test-XXXXXX";
        if (mkdtemp(path) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = path;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // Writes text to the file name and gives its path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    // The file's text, empty when there is none.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
};

}  // namespace pulsegram::testing
