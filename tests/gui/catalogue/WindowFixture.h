#pragma once

// What the main window's tests share: a temporary folder that is the window's settings folder, the map
// viewer's substitute API library, and three fixture maps with their images to load.

#include "gui/catalogue/MainWindow.h"

#include "SubstituteControl.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

inline std::string Fixture(const std::string& rel) {
    return std::string(VELMORA_FIXTURES_DIR) + "/maps/" + rel;
}

/// Copies one read-only fixture file to a writable file below the test's folder.
inline void CopyFile(const TempDir& dir, const std::string& from, const std::string& rel) {
    dir.write(rel, ReadBytes(from));
}

class WindowFixture {
public:
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<OziApiSubstitute> substitute;

    /// Call from the test's init(): a new folder, the window's settings in its "config" below.
    void SetUp() {
        dir = std::make_unique<TempDir>();
        std::filesystem::create_directories(dir->file("config"));
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("config")));
        substitute = std::make_unique<OziApiSubstitute>(dir->str());
    }
    /// Call from the test's cleanup().
    void TearDown() {
        substitute.reset();
        dir.reset();
        qunsetenv("VELMORA_CONFIG_DIR");
    }

    std::string settingsFile() const { return dir->file("config/vlm.ini"); }

    /// A window over the substitute API (or over no library at all).
    std::unique_ptr<velmora::TMainForm> makeForm(bool withApi = true) const {
        velmora::TMainForm::TOptions options;
        options.OziApiLibrary = withApi ? OziApiSubstitute::Library() : dir->file("none/liboziapi.so");
        return std::make_unique<velmora::TMainForm>(options);
    }

    /// Three fixture maps with their images, copied into a folder of the test.
    std::string copyMaps(const std::string& rel = "maps") const {
        for (const char* name : {"ace", "mer", "vandg"}) {
            CopyFile(*dir, Fixture(std::string("gt-ozi/") + name + ".map"), rel + "/" + name + ".map");
            CopyFile(*dir, Fixture(std::string("gt-ozi/") + name + ".jpg"), rel + "/" + name + ".jpg");
        }
        return dir->file(rel);
    }
};

} // namespace testsupport
