#pragma once

// A fast hash of a file's whole content, read past the system cache where the file system allows it,
// so that a copy just written is checked as the disk holds it, not as the cache remembers it.

#include "platform/Files.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

/// The 64-bit xxHash (XXH3) of the file's bytes.
Result<uint64_t> HashFileContent(const std::string& path);

} // namespace platform

namespace platform {

/// Reads a file back past the cache while its writer is still writing it, behind the writer, and hashes it
/// in order: a large copy is proven almost as soon as its last bytes are on the disk, instead of read whole
/// once written. Its Digest is HashFileContent of the complete file. Not for sparse files: the reader
/// cannot tell a hole yet to be written from one that stays.
class TReadBack {
public:
    /// Reads the file at path, of size bytes once complete, on a thread of its own.
    TReadBack(const std::string& path, int64_t size);
    /// Stops the reader, wherever it is.
    ~TReadBack();
    TReadBack(const TReadBack&) = delete;
    TReadBack& operator=(const TReadBack&) = delete;

    /// The writer has written the file's first bytes (the reader may read as far).
    void Written(int64_t bytes);
    /// The file is complete: reads what is left and gives the hash, or the read that failed.
    Result<uint64_t> Digest();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

} // namespace platform
