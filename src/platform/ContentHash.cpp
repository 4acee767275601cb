#include "platform/ContentHash.h"

#include <algorithm>
#include <vector>
#include <xxhash.h>

namespace platform {
namespace {

XXH3_state_t* StateOf(void* state) {
    return static_cast<XXH3_state_t*>(state);
}

} // namespace

void TContentHash::TFree::operator()(void* state) const {
    XXH3_freeState(StateOf(state));
}

TContentHash::TContentHash() : state_(XXH3_createState()) {
    Reset();
}

TContentHash::~TContentHash() = default;

void TContentHash::Reset() {
    if (state_)
        XXH3_64bits_reset(StateOf(state_.get()));
}

void TContentHash::Add(const void* bytes, size_t count) {
    if (state_ && count > 0)
        XXH3_64bits_update(StateOf(state_.get()), bytes, count);
}

void TContentHash::AddZeros(int64_t count) {
    constexpr int64_t kPiece = 64 * 1024;
    const std::vector<char> zeros(static_cast<size_t>(std::min(count, kPiece)), '\0');
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, kPiece);
        Add(zeros.data(), static_cast<size_t>(n));
        left -= n;
    }
}

uint64_t TContentHash::Digest() const {
    return state_ ? static_cast<uint64_t>(XXH3_64bits_digest(StateOf(state_.get()))) : 0;
}

} // namespace platform
