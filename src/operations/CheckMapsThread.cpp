#include "operations/CheckMapsThread.h"

#include "mapfiles/PathTests.h"
#include "mapfiles/Utils.h"
#include "platform/Files.h"

#include <thread>

namespace velmora {
namespace {

constexpr std::size_t ImageLine = 2;

bool FindsItsImage(const std::string& mapFile) {
    std::string bytes;
    if (!platform::ReadWholeFile(mapFile, bytes).ok())
        return false;
    mapfiles::TLines lines;
    lines.AssignBytes(std::move(bytes));
    if (lines.size() <= ImageLine)
        return false;
    const std::string image(lines[ImageLine]);
    if (mapfiles::ShellPathExists(image))
        return !mapfiles::ShellPathIsDir(image);
    // The map file's directory, its separator included.
    const auto cut = mapFile.find_last_of(platform::PathSeparator);
    const std::string joined =
        (cut == std::string::npos ? std::string() : mapFile.substr(0, cut + 1)) + image;
    return mapfiles::ShellPathExists(joined) && !mapfiles::ShellPathIsDir(joined);
}

} // namespace

int TCheckMapsThread::CountMapsWithImage(const std::vector<std::string>& MapFiles) {
    int found = 0;
    for (const auto& mapFile : MapFiles)
        found += FindsItsImage(mapFile) ? 1 : 0;
    return found;
}

void TCheckMapsThread::Start(std::vector<std::string> MapFiles, int TaskIndex, TMapCheckDone Done) {
    std::thread([files = std::move(MapFiles), TaskIndex, done = std::move(Done)] {
        int found = 0;
        try {
            found = CountMapsWithImage(files);
        } catch (...) {
            // A failure of the checks themselves counts what was not checked as not found; the
            // result must come all the same.
        }
        if (done)
            done(TaskIndex, found);
    }).detach();
}

} // namespace velmora
