#include "platform/FileHash.h"

#include "platform/ContentHash.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int64_t kPage = 4096;
// A large file is read in pieces of this size, several at once: a disk serves a few requests in flight
// much faster than one after another.
constexpr int64_t kPiece = int64_t{8} << 20;
constexpr int kPiecesInFlight = 4;

using TAligned = std::unique_ptr<void, decltype(&std::free)>;

TAligned AlignedBuffer(int64_t size) {
    return TAligned(std::aligned_alloc(kPage, static_cast<size_t>((size + kPage - 1) / kPage * kPage)),
                    &std::free);
}

// Reads count bytes at offset into memory, in whole pages as direct reads need; the bytes got (short only
// at the end of the file), or -1 with errno set.
ssize_t ReadPiece(int fd, void* memory, int64_t offset, int64_t count) {
    const int64_t asked = (count + kPage - 1) / kPage * kPage;
    int64_t got = 0;
    while (got < count) {
        const ssize_t n =
            ::pread(fd, static_cast<char*>(memory) + got, static_cast<size_t>(asked - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return static_cast<ssize_t>(std::min(got, count));
}

// Hashes the bytes [from, to) of the file, read kPiecesInFlight pieces at a time by as many threads and
// hashed in order; false with errno set on a read that fails or ends early.
bool HashRange(int fd, TContentHash& hash, int64_t from, int64_t to) {
    const int64_t pieces = (to - from + kPiece - 1) / kPiece;
    if (pieces <= 1) {
        if (to <= from)
            return true;
        TAligned memory = AlignedBuffer(to - from);
        if (!memory) {
            errno = ENOMEM;
            return false;
        }
        const ssize_t got = ReadPiece(fd, memory.get(), from, to - from);
        if (got != to - from) {
            errno = got < 0 ? errno : EIO;
            return false;
        }
        hash.Add(memory.get(), static_cast<size_t>(got));
        return true;
    }
    struct TSlot {
        TAligned Memory{nullptr, &std::free};
        int64_t Piece = -1; // the piece the slot holds, once Ready
        ssize_t Got = 0;
        int Error = 0;
        bool Ready = false;
    };
    std::vector<TSlot> slots(kPiecesInFlight);
    for (auto& slot : slots) {
        slot.Memory = AlignedBuffer(kPiece);
        if (!slot.Memory) {
            errno = ENOMEM;
            return false;
        }
    }
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    int error = 0;
    {
        std::vector<std::jthread> readers;
        readers.reserve(slots.size());
        for (size_t r = 0; r < slots.size(); ++r) {
            readers.emplace_back([&, r] {
                TSlot& slot = slots[r];
                for (auto piece = static_cast<int64_t>(r); piece < pieces; piece += kPiecesInFlight) {
                    {
                        std::unique_lock guard(lock);
                        changed.wait(guard, [&] { return stop || !slot.Ready; });
                        if (stop)
                            return;
                    }
                    const int64_t offset = from + piece * kPiece;
                    const ssize_t got =
                        ReadPiece(fd, slot.Memory.get(), offset, std::min(kPiece, to - offset));
                    const int e = got < 0 ? errno : 0;
                    std::lock_guard guard(lock);
                    slot.Piece = piece;
                    slot.Got = got;
                    slot.Error = e;
                    slot.Ready = true;
                    changed.notify_all();
                }
            });
        }
        for (int64_t piece = 0; piece < pieces && error == 0; ++piece) {
            TSlot& slot = slots[static_cast<size_t>(piece % kPiecesInFlight)];
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return slot.Ready && slot.Piece == piece; });
            const int64_t want = std::min(kPiece, to - (from + piece * kPiece));
            if (slot.Got != want) {
                error = slot.Got < 0 ? slot.Error : EIO;
                break;
            }
            guard.unlock();
            hash.Add(slot.Memory.get(), static_cast<size_t>(slot.Got));
            guard.lock();
            slot.Ready = false;
            changed.notify_all();
        }
        std::lock_guard guard(lock);
        stop = true;
        changed.notify_all();
    }
    errno = error;
    return error == 0;
}

} // namespace

Result<uint64_t> HashFileContent(const std::string& path) {
    const Result<FileHandle> opened = OpenForReading(path, true);
    if (!opened)
        return opened.error();
    const FileHandle h = opened.value();
    const int fd = static_cast<int>(h);
    TContentHash hash;
    const auto facts = GetFileFacts(h);
    if (!facts || !hash.ok()) {
        const int e = !facts ? facts.code() : ENOMEM;
        (void)CloseFile(h);
        return Error::FromErrno(e, path);
    }
    const int64_t size = facts.value().Size;
    // The holes of a sparse file are hashed as the zeros they read as, without reading them.
    int64_t at = 0;
    bool read = true;
    for (const TByteRange& hole : HolesOf(h, size)) {
        read = HashRange(fd, hash, at, hole.Start);
        if (!read)
            break;
        hash.AddZeros(hole.End - hole.Start);
        at = hole.End;
    }
    if (read)
        read = HashRange(fd, hash, at, size);
    const int e = errno;
    (void)CloseFile(h);
    if (!read)
        return Error::FromErrno(e, path);
    return hash.Digest();
}

} // namespace platform
