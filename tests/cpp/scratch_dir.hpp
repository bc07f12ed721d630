// Decodes append their trace to ./debug.txt, so a test that decodes runs in a fresh directory
// of its own, left (and removed) when the test ends, whatever way it ends.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <stdexcept>
#include <string>

class ScratchDir {
public:
    ScratchDir() : here_(std::filesystem::current_path()) {
        std::string dir = (std::filesystem::temp_directory_path() / "rsl_test_XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = dir;
        std::filesystem::current_path(dir_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(here_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

private:
    std::filesystem::path here_, dir_;
};
