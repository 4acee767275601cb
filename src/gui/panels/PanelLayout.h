#pragma once

// The looks of a panel and its child controls, from one section of controller.ini.
//
// Each key is a control's name ("Controller" for the panel itself) and its value is the control's
// property text written as two hexadecimal digits per byte. The property text is a list of
// name=value pairs separated by ';'. The layout places controls in the cells of a grid, never at
// pixel positions: the panel lays itself out from the width it is given and the font it has.
//   row, col     the control's cell (required for every child control)
//   span         how many columns the control takes, 1 when absent
//   text         caption of a label or button
//   align        left, center or right: a label's text, or where another control sits in its cell
//   bold         1 for bold type
//   shrink       1 for a label that may be narrower than its text (cut with an ellipsis)
//   frame        1 for a sunken frame (the panel itself)
//   stretch      the panel itself: how the columns share spare width, e.g. 0,1,1,0
// A missing file, a missing or empty key, or a value that does not decode fails with an error that
// names the file and the key; the panel is then not built.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class QGridLayout;
class QWidget;

namespace tolva {

class TLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPanelLayout {
public:
    /// Reads the section. A missing file is not an error yet: every key asked for then fails.
    TPanelLayout(std::string fileName, std::string section);

    /// Gives the control the looks stored under key; throws TLayoutError as stated above.
    void Apply(QWidget& control, const std::string& key) const;
    /// Gives a child control its looks and puts it into its cell of the panel's grid.
    void Place(QGridLayout& grid, QWidget& child, const std::string& key) const;
    /// The columns' shares of spare width stored under key ("stretch"); empty when none.
    std::vector<int> ColumnStretches(const std::string& key) const;

    /// The decoded properties of a key.
    std::map<std::string, std::string> Properties(const std::string& key) const;

    const std::string& FileName() const { return fileName_; }

    /// The value form of a property text (for writing a layout file).
    static std::string Encode(const std::string& properties);

private:
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const;

    std::string fileName_;
    std::string section_;
    bool fileFound_ = false;
    std::map<std::string, std::string> values_; // key names in lower case
};

} // namespace tolva
