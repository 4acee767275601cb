#pragma once

// A fresh temporary folder per test, removed with everything in it when the object goes.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    /// A fresh folder below base instead of the system's temporary folder (for a test that needs
    /// another file system).
    explicit TempDir(const std::filesystem::path& base) {
        std::random_device rd;
        for (;;) {
            path_ = base / ("velmora-test-" + std::to_string(rd()));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(std::string_view rel) const { return (path_ / rel).string(); }

    /// Writes bytes to a file below the folder, creating its parent folders.
    std::string write(std::string_view rel, std::string_view bytes) const {
        auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    /// Copies a file or a whole folder (for example a read-only fixture folder) below this one,
    /// with write permission so that tests may edit the copies.
    std::string copyIn(const std::filesystem::path& from, std::string_view rel = {}) const {
        namespace fs = std::filesystem;
        auto to = path_ / (rel.empty() ? from.filename() : fs::path(rel));
        fs::create_directories(fs::is_directory(from) ? to : to.parent_path());
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (fs::is_directory(to))
            for (auto& e : fs::recursive_directory_iterator(to))
                fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
        return to.string();
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace testsupport
