#include "mapfiles/MapLines.h"

#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <type_traits>

namespace mapfiles {

// The bulk allocator is stateless, so moving a list of lines never allocates: a vector of rows
// moves them when it grows instead of copying every file's bytes.
static_assert(std::is_nothrow_move_constructible_v<TLines> && std::is_nothrow_move_assignable_v<TLines>);

TLines::TLines(std::initializer_list<std::string_view> lines) {
    spans_.reserve(lines.size());
    for (std::string_view line : lines)
        push_back(line);
}

void TLines::AssignBytes(std::string_view bytes) {
    if (std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (bytes.size() > MaxBytes)
        throw std::length_error("a calibration file of 4 GiB or more");
    // The lines are found first and stored at their exact count: a growing list would leave its
    // smaller copies behind in bulk memory.
    thread_local std::vector<TSpan> found;
    found.clear();
    const char* data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t start = 0;
    while (start < n) {
        // The line ends at the first CR or LF; memchr finds both quickly on long lines.
        const char* from = data + start;
        const void* lf = std::memchr(from, '\n', n - start);
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
        if (const void* cr = std::memchr(from, '\r', end - start))
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        found.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
        if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    bytes_.assign(bytes);
    spans_.assign(found.begin(), found.end());
    unused_ = 0;
}

TLines::TSpan TLines::Append(std::string_view text) {
    if (text.size() > MaxBytes - bytes_.size())
        throw std::length_error("a calibration file of 4 GiB or more");
    TSpan span{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(text.size())};
    bytes_.append(text);
    return span;
}

std::string_view TLines::Detached(std::string_view text, std::string& copy) const {
    // A text from this very buffer would move while the buffer grows.
    const std::less<const char*> before;
    if (!text.empty() && !before(text.data(), bytes_.data()) &&
        before(text.data(), bytes_.data() + bytes_.size()))
        return copy.assign(text);
    return text;
}

void TLines::Set(std::size_t i, std::string_view text) {
    std::string copy;
    text = Detached(text, copy);
    TSpan& span = spans_[i];
    if (text.size() <= span.Length) {
        // Same size or shorter: the line keeps its place.
        std::memcpy(bytes_.data() + span.Start, text.data(), text.size());
        unused_ += span.Length - text.size();
        span.Length = static_cast<uint32_t>(text.size());
        return;
    }
    unused_ += span.Length;
    spans_[i] = Append(text);
    CompactIfWasteful();
}

void TLines::Insert(std::size_t i, std::string_view text) {
    std::string copy;
    TSpan span = Append(Detached(text, copy));
    spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(i), span);
}

void TLines::Erase(std::size_t i) {
    unused_ += spans_[i].Length;
    spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(i));
    CompactIfWasteful();
}

void TLines::clear() noexcept {
    bytes_.clear();
    spans_.clear();
    unused_ = 0;
}

void TLines::CompactIfWasteful() {
    if (unused_ < 4096 || unused_ < bytes_.size() - unused_)
        return;
    decltype(bytes_) packed;
    packed.reserve(bytes_.size() - unused_);
    for (TSpan& span : spans_) {
        const uint32_t start = static_cast<uint32_t>(packed.size());
        packed.append(bytes_, span.Start, span.Length);
        span.Start = start;
    }
    bytes_ = std::move(packed);
    unused_ = 0;
}

bool operator==(const TLines& a, const TLines& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const TLines& lines) {
    out << lines.size() << " lines";
    for (std::string_view line : lines)
        out << "\n  \"" << line << '"';
    return out;
}

} // namespace mapfiles
