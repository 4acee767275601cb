#include "operations/CatalogueStream.h"

#include "operations/RowLoading.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace velmora {
namespace {

// Entries waiting to be written at most: the memory stays flat, and a group costs one transaction.
constexpr std::size_t WriteGroup = 4096;

} // namespace

TCatalogueStream::TCatalogueStream(const std::string& path) : path_(path), startNs_(platform::WallClockNs()) {
    if (!path.empty())
        catalogue_ = OpenMapCatalogue(path, notes_);
}

TCatalogueStream::~TCatalogueStream() = default;

void TCatalogueStream::Read(const std::string& mapFile, TMapRow& row) {
    if (catalogue_) {
        // A walk meets the files of a folder together, but for its subfolders: coming back from one loads
        // the folder's entries once more.
        std::string folder = platform::PathDir(mapFile);
        if (folder != folder_) {
            if (pending_.size() >= WriteGroup)
                WritePending();
            catalogue_->ForgetLoaded();
            catalogue_->LoadFolder(folder, false, notes_);
            folder_ = std::move(folder);
        }
    }
    TCatalogueEntry fresh;
    (void)ReadNewRow(mapFile, TCatalogueUse{catalogue_.get(), startNs_}, row, fresh);
    if (!fresh.Facts.empty())
        pending_.emplace_back(mapFile, std::move(fresh));
}

void TCatalogueStream::WritePending() {
    if (pending_.empty() || writeFailed_)
        return;
    if (auto written = catalogue_->Write(pending_, {}); !written) {
        notes_.push_back(CatalogueNotWritten(path_, written.error()));
        writeFailed_ = true; // once said is enough
    }
    pending_.clear();
}

std::vector<std::string> TCatalogueStream::Finish() {
    if (catalogue_)
        WritePending();
    return std::move(notes_);
}

} // namespace velmora
