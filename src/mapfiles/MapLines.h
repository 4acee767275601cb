#pragma once

// The lines of a calibration file: the file's own bytes and where each line lies in them.
//
// A map file has a hundred lines or so: one buffer per file instead of one string per line keeps reading
// and editing it close to the cost of the file itself. The lines are held only while a map is read or
// edited, so they come from the ordinary heap: in the bulk memory of the list's rows a row's lines, let go,
// would keep the region they share with rows from going back to the system.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace mapfiles {

/// The file's lines as bytes, without line ends. Bytes are never decoded or re-encoded.
// clang-tidy 14 takes the members' conditional noexcept for a throwing move; MapLines.cpp asserts it.
class TLines { // NOLINT(bugprone-exception-escape)
public:
    /// Lines are found by offsets of 32 bits: a file of 4 GiB or more is refused (std::length_error).
    static constexpr std::size_t MaxBytes = UINT32_MAX;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*lines_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++index_;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }

    private:
        friend class TLines;
        const_iterator(const TLines* lines, std::size_t index) : lines_(lines), index_(index) {}
        const TLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };

    TLines() = default;
    TLines(std::initializer_list<std::string_view> lines);

    /// Cuts the bytes of a file into lines at CR LF, a lone CR or a lone LF and keeps them. The
    /// last line needs no line break; a NUL byte ends the text.
    void AssignBytes(std::string_view bytes);

    std::size_t size() const noexcept { return spans_.size(); }
    bool empty() const noexcept { return spans_.empty(); }
    // A const view, so that "lines[i] = text" does not compile into assigning a temporary.
    const std::string_view operator[](std::size_t i) const noexcept {
        return {bytes_.data() + spans_[i].Start, spans_[i].Length};
    }
    const_iterator begin() const noexcept { return {this, 0}; }
    const_iterator end() const noexcept { return {this, spans_.size()}; }

    /// Replaces line i. The text may be another line of this list.
    void Set(std::size_t i, std::string_view text);
    /// Puts a line before line i (i == size() adds it at the end).
    void Insert(std::size_t i, std::string_view text);
    void push_back(std::string_view text) { Insert(size(), text); }
    void Erase(std::size_t i);
    void clear() noexcept;

    friend bool operator==(const TLines& a, const TLines& b);

private:
    struct TSpan {
        uint32_t Start = 0;
        uint32_t Length = 0;
    };

    /// The text itself, or a copy of it in copy when it lies in this list's buffer.
    std::string_view Detached(std::string_view text, std::string& copy) const;
    /// Adds the text to the end of the buffer and returns where it lies.
    TSpan Append(std::string_view text);
    /// Drops the bytes no line uses any more once they outweigh the ones in use.
    void CompactIfWasteful();

    std::string bytes_;
    std::vector<TSpan> spans_;
    std::size_t unused_ = 0; // bytes of replaced lines still in the buffer
};

/// The lines one to a row, for test failure messages.
std::ostream& operator<<(std::ostream& out, const TLines& lines);

} // namespace mapfiles
