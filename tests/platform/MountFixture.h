#pragma once

// Real file systems mounted under a test's temporary folder: tmpfs, ramfs and loop-mounted ext4 images.
// Mounting needs root; tests skip with the reason otherwise. Everything mounted is unmounted in
// TearDown, also when the test failed half-way.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

class MountFixture : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "tmpfs, ramfs and loop-mounted ext4 images are Linux file systems";
#else
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting file systems needs root";
#endif
    }

    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            Run("umount " + Quote(*it) + " || umount -l " + Quote(*it));
        mounts_.clear();
    }

    /// Mounts tmpfs or ramfs (options such as "size=16m") at a new folder below the temporary folder.
    std::string MountMemoryFs(const std::string& type, const std::string& name,
                              const std::string& options = {}) {
        std::string dir = MakeDir(name);
        std::string opt = options.empty() ? std::string() : " -o " + options;
        if (!Run("mount -t " + type + opt + " " + type + " " + Quote(dir)))
            return {};
        mounts_.push_back(dir);
        return dir;
    }

    /// Makes an ext4 image of sizeMiB with blocks of blockSize bytes and loop-mounts it.
    std::string MountExt4Image(const std::string& name, int sizeMiB, int blockSize) {
        std::string image = tmp_.file(name + ".img");
        std::string dir = MakeDir(name);
        if (!Run("truncate -s " + std::to_string(sizeMiB) + "M " + Quote(image)) ||
            !Run("mkfs.ext4 -q -F -b " + std::to_string(blockSize) + " " + Quote(image) +
                 " >/dev/null 2>&1") ||
            !Run("mount -o loop " + Quote(image) + " " + Quote(dir)))
            return {};
        mounts_.push_back(dir);
        return dir;
    }

    testsupport::TempDir tmp_;

private:
    std::string MakeDir(const std::string& name) {
        std::string dir = tmp_.file(name);
        std::filesystem::create_directories(dir);
        return dir;
    }
    static std::string Quote(const std::string& s) {
        return "'" + s + "'";
    }
    static bool Run(const std::string& cmd) {
        return std::system(cmd.c_str()) == 0;
    }

    std::vector<std::string> mounts_;
};
