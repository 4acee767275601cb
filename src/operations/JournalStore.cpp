#include "operations/JournalStore.h"

#include "platform/Files.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace velmora {
namespace {

// Our paths are UTF-8 everywhere; a narrow path would be read in the ANSI code page on Windows.

constexpr int64_t kSecondsPerDay = 86400;
// "20261218T013045.123Z-" and at least one digit of the process.
constexpr size_t kNameTimeLength = 20;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool Digits(const std::string& s, size_t at, size_t count, int64_t& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

int64_t FolderBytes(const std::string& dir) {
    int64_t total = 0;
    std::vector<platform::DirEntry> entries;
    (void)platform::ListDirectory(dir, entries);
    for (const auto& entry : entries) {
        if (entry.IsDir || entry.IsLink)
            continue;
        const int64_t size = platform::RegularFileSize(platform::JoinPath(dir, entry.Name));
        if (size > 0)
            total += size;
    }
    return total;
}

// Removes a batch's folder with the files in it (a batch holds no folders); whether it is gone.
bool RemoveBatchFolder(const std::string& dir) {
    std::vector<platform::DirEntry> entries;
    if (!platform::ListDirectory(dir, entries))
        return false;
    for (const auto& entry : entries)
        (void)platform::DeleteFile(platform::JoinPath(dir, entry.Name));
    return platform::RemoveEmptyDir(dir).ok();
}

} // namespace

int64_t BatchTime(const std::string& name) {
    int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (name.size() <= kNameTimeLength || name[8] != 'T' || name[15] != '.' || name[19] != 'Z' ||
        name[20] != '-' || !Digits(name, 0, 4, y) || !Digits(name, 4, 2, mo) || !Digits(name, 6, 2, d) ||
        !Digits(name, 9, 2, h) || !Digits(name, 11, 2, mi) || !Digits(name, 13, 2, s) ||
        !Digits(name, 16, 3, ms) || mo < 1 || mo > 12 || d < 1 || d > 31)
        return -1;
    return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kSecondsPerDay + h * 3600 +
           mi * 60 + s;
}

std::string BatchName(int64_t seconds, int milliseconds, int64_t pid) {
    int64_t y = 0;
    unsigned m = 0, d = 0;
    const int64_t days = (seconds >= 0 ? seconds : seconds - kSecondsPerDay + 1) / kSecondsPerDay;
    CivilFromDays(days, y, m, d);
    const int64_t rest = seconds - days * kSecondsPerDay;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld%02u%02uT%02lld%02lld%02lld.%03dZ-%lld",
                  static_cast<long long>(y), m, d, static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60), milliseconds,
                  static_cast<long long>(pid));
    return text;
}

std::vector<TBatch> ListBatches(const std::string& journalFolder) {
    std::vector<TBatch> batches;
    std::vector<platform::DirEntry> entries;
    (void)platform::ListDirectory(journalFolder, entries);
    for (const auto& entry : entries) {
        const std::string& name = entry.Name;
        if (!entry.IsDir || entry.IsLink || BatchTime(name) < 0)
            continue;
        TBatch b;
        b.Name = name;
        b.Folder = platform::JoinPath(journalFolder, name);
        b.Bytes = FolderBytes(b.Folder);
        std::string undone;
        if (platform::ReadWholeFile(platform::JoinPath(b.Folder, UndoneFileName), undone).ok())
            b.UndoneBy = undone;
        batches.push_back(std::move(b));
    }
    // Names begin with the time in a fixed width: their order is the order of the batches.
    std::sort(batches.begin(), batches.end(),
              [](const TBatch& a, const TBatch& b) { return a.Name < b.Name; });
    return batches;
}

platform::Result<journal::TManifest> ReadManifest(const TBatch& batch) {
    std::string text;
    const std::string path = platform::JoinPath(batch.Folder, ManifestFileName);
    if (auto read = platform::ReadWholeFile(path, text); !read)
        return read.error();
    platform::Result<journal::TManifest> m = journal::ParseManifest(text);
    if (!m)
        return platform::Error{m.code(), path, m.error().Text};
    return m;
}

platform::Result<std::string> ReadKeptBytes(const TBatch& batch, int64_t offset, int64_t size) {
    const std::string path = platform::JoinPath(batch.Folder, DataFileName);
    platform::Result<platform::FileHandle> file = platform::OpenForReading(path, false);
    if (!file)
        return file.error();
    const platform::FileHandle h = file.value();
    std::string bytes(static_cast<size_t>(size), '\0');
    platform::Result<void> outcome;
    if (auto seek = platform::SeekFile(h, platform::SeekOrigin::FromStart, offset); !seek) {
        outcome = seek.error();
    } else {
        int64_t got = 0;
        while (got < size) {
            platform::Result<int64_t> n = platform::ReadFile(h, bytes.data() + got, size - got);
            if (!n) {
                outcome = n.error();
                break;
            }
            if (n.value() == 0) {
                outcome = platform::Error{EIO, path, "ends before the bytes kept"};
                break;
            }
            got += n.value();
        }
    }
    (void)platform::CloseFile(h);
    if (!outcome)
        return outcome.error();
    return bytes;
}

platform::Result<void> MarkUndone(const TBatch& batch, const std::string& by) {
    const std::string path = platform::JoinPath(batch.Folder, UndoneFileName);
    if (by.empty()) {
        auto removed = platform::DeleteFile(path);
        if (!removed && removed.code() != ENOENT)
            return removed;
        return {};
    }
    return platform::WriteFileAtomic(path, by);
}

void PruneJournal(const std::string& journalFolder, const TJournalLimits& limits, int64_t nowSeconds) {
    std::vector<TBatch> batches = ListBatches(journalFolder);
    if (batches.size() <= 1)
        return;
    int64_t total = 0;
    for (const auto& b : batches)
        total += b.Bytes;
    const int64_t oldest = nowSeconds - limits.MaxAgeDays * kSecondsPerDay;
    for (size_t i = 0; i + 1 < batches.size(); ++i) {
        if (BatchTime(batches[i].Name) >= oldest && total <= limits.MaxBytes)
            break;
        if (RemoveBatchFolder(batches[i].Folder))
            total -= batches[i].Bytes;
    }
}

} // namespace velmora
