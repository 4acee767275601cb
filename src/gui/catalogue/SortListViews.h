#pragma once

// TSortListView: the report-style map list with check boxes, several rows selectable, and sorting by
// a click on a column header, with an arrow on the sorted column's header.
//
// The owner may take over the comparison of two rows through OnCustomSort; columns it leaves alone
// compare as texts (platform::AsciiCompareAsUpper). The owner decides by column alone: the view asks
// it about the first two rows and, when it leaves the column to the texts, sorts the texts without
// asking again.
// The sort is stable: rows that compare equal keep their order.
// A sort is done once per click and not kept up: rows added or reread later stay where they are.

#include "gui/catalogue/MapListModel.h"

#include <QImage>
#include <QPixmap>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TSortListView;

/// Compares Item1 with Item2 in column ColIndex: Res negative, zero or positive as Item1 sorts before,
/// with or after Item2. Leaving Handled false falls back to the text comparison.
using TSLVOnCustomSort = std::function<void(TSortListView* Sender, int ColIndex, const TMapRow& Item1,
                                            const TMapRow& Item2, int& Res, bool& Handled)>;

/// The sort arrow pictures, 9 by 6 pixels: a grey triangle on fuchsia, fuchsia being transparent.
QImage SortUpBitmap();
QImage SortDownBitmap();
inline constexpr QRgb SortArrowGrey = qRgb(172, 168, 153);
inline constexpr QRgb SortArrowTransparent = qRgb(255, 0, 255);

/// A list of pictures of one size, as a list view's small images.
class TImageList {
public:
    TImageList(int width, int height) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }
    /// Adds a picture of the list's size; pixels of maskColour become transparent. Returns its position.
    int AddMasked(const QImage& image, QRgb maskColour);
    const QImage& Image(int index) const { return images_.at(static_cast<size_t>(index)); }

private:
    int width_;
    int height_;
    std::vector<QImage> images_;
};

class TSortListView : public QTableView {
    Q_OBJECT
public:
    explicit TSortListView(TMapListModel* model, QWidget* parent = nullptr);
    ~TSortListView() override;

    TSLVOnCustomSort OnCustomSort;
    int SortColumn = -1;
    bool SortAscending = true;
    int UpImage = -1;
    int DownImage = -1;
    /// The 16 by 16 list the view made for itself; none when it uses its owner's.
    std::unique_ptr<TImageList> OwnImages;

    /// Adds a blank picture, then the up and then the down arrow, each centred on fuchsia, and sets
    /// UpImage and DownImage to their positions.
    void BuildSortImages(TImageList& images);
    /// Makes OwnImages, builds the arrows into it and uses it for the headers.
    void UseOwnImages();
    /// Drops OwnImages and builds the arrows into the owner's list, which must outlive the view.
    void UseUserImages(TImageList* images);
    TImageList* SmallImages() const { return smallImages_; }

    TMapListModel* MapModel() const { return model_; }

    /// What a click on the header of column c does: moves or flips the arrow and sorts.
    void ColumnClick(int column);
    /// Puts the arrow on column (none for -1) in that direction, without sorting: the order remembered
    /// from the last run, for the next SortAgain.
    void SetSort(int column, bool ascending);
    /// Sorts the rows again as the arrow says, so that the arrow stays true after rows came or changed.
    void SortAgain();

    /// The rows' selection states in list order.
    std::vector<bool> SelectedRows() const;
    /// Selects exactly the rows whose flag is set.
    void SetSelectedRows(const std::vector<bool>& selected);

protected:
    /// Space toggles the mark of the current row, whichever column holds the cursor.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int CompareRows(const TMapRow& a, const TMapRow& b);
    /// Whether OnCustomSort compares the rows of SortColumn itself.
    bool OwnerSortsColumn();
    void ShowArrow(int column, int image);

    TMapListModel* model_;
    TImageList* smallImages_ = nullptr;
};

} // namespace velmora
