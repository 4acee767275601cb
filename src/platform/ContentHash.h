#pragma once

// The hash of a file's bytes taken while they pass by (a copy's reads), so that the copy can be checked
// against its source without reading the source a second time. The same hash as HashFileContent.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class TContentHash {
public:
    TContentHash();
    ~TContentHash();
    TContentHash(const TContentHash&) = delete;
    TContentHash& operator=(const TContentHash&) = delete;

    /// Whether the hash could get its memory; one that did not hashes nothing and must not be trusted.
    bool ok() const { return state_ != nullptr; }
    /// Starts the hash of a new file.
    void Reset();
    /// Adds the next bytes of the file.
    void Add(const void* bytes, size_t count);
    /// Adds count zero bytes: what a hole of a sparse file reads as.
    void AddZeros(int64_t count);
    /// The hash of the bytes added since Reset: HashFileContent of a file that holds them.
    uint64_t Digest() const;

private:
    // xxHash's state, whose type stays in the source file.
    struct TFree {
        void operator()(void* state) const;
    };
    std::unique_ptr<void, TFree> state_;
};

} // namespace platform
