#include "gui/catalogue/SortListViews.h"

#include "platform/Names.h"

#include <QHeaderView>
#include <QIcon>
#include <QItemSelection>
#include <QKeyEvent>
#include <QPainter>

namespace velmora {
namespace {

// Rows of grey pixels from the top of the up arrow; the down arrow is the same upside down.
constexpr int ArrowRows[6] = {1, 3, 5, 7, 9, 0};

QImage ArrowBitmap(bool up) {
    QImage image(9, 6, QImage::Format_RGB888);
    image.fill(QColor::fromRgb(SortArrowTransparent));
    for (int y = 0; y < 6; ++y) {
        const int width = ArrowRows[up ? y : 5 - y];
        for (int x = (9 - width) / 2; x < (9 + width) / 2; ++x)
            image.setPixel(x, y, SortArrowGrey);
    }
    return image;
}

} // namespace

QImage SortUpBitmap() {
    return ArrowBitmap(true);
}

QImage SortDownBitmap() {
    return ArrowBitmap(false);
}

int TImageList::AddMasked(const QImage& image, QRgb maskColour) {
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y)
        for (int x = 0; x < masked.width(); ++x)
            if ((masked.pixel(x, y) & RGB_MASK) == (maskColour & RGB_MASK))
                masked.setPixel(x, y, 0);
    images_.push_back(masked);
    return Count() - 1;
}

TSortListView::TSortListView(TMapListModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false); // the view sorts on its own header clicks, not through the model
    verticalHeader()->hide();
    // Fixed row heights keep scrolling through 200 000 rows from measuring each of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TSortListView::ColumnClick);
}

TSortListView::~TSortListView() = default;

void TSortListView::BuildSortImages(TImageList& images) {
    auto centred = [&](const QImage& bitmap) {
        QImage picture(images.Width(), images.Height(), QImage::Format_RGB888);
        picture.fill(QColor::fromRgb(SortArrowTransparent));
        if (!bitmap.isNull()) {
            QPainter painter(&picture);
            // Integer division rounds towards zero, as the arrow's offset must.
            painter.drawImage((images.Width() - bitmap.width()) / 2, (images.Height() - bitmap.height()) / 2,
                              bitmap);
        }
        return images.AddMasked(picture, SortArrowTransparent);
    };
    centred(QImage());
    UpImage = centred(SortUpBitmap());
    DownImage = centred(SortDownBitmap());
}

void TSortListView::UseOwnImages() {
    OwnImages = std::make_unique<TImageList>(16, 16);
    BuildSortImages(*OwnImages);
    smallImages_ = OwnImages.get();
}

void TSortListView::UseUserImages(TImageList* images) {
    OwnImages.reset();
    smallImages_ = images;
    if (images)
        BuildSortImages(*images);
}

void TSortListView::ShowArrow(int column, int image) {
    QIcon icon;
    if (smallImages_ && image >= 0 && image < smallImages_->Count())
        icon = QIcon(QPixmap::fromImage(smallImages_->Image(image)));
    model_->setHeaderData(column, Qt::Horizontal, icon, Qt::DecorationRole);
}

void TSortListView::ColumnClick(int column) {
    if (SortColumn != -1 && SortColumn != column)
        ShowArrow(SortColumn, -1);
    SortAscending = column == SortColumn ? !SortAscending : true;
    SortColumn = column;
    ShowArrow(column, SortAscending ? UpImage : DownImage);
    SortAgain();
}

void TSortListView::SetSort(int column, bool ascending) {
    if (SortColumn != -1)
        ShowArrow(SortColumn, -1);
    SortColumn = column >= 0 && column < model_->columnCount() ? column : -1;
    SortAscending = ascending;
    if (SortColumn != -1)
        ShowArrow(SortColumn, SortAscending ? UpImage : DownImage);
}

void TSortListView::SortAgain() {
    if (SortColumn < 0 || model_->rowCount() < 2)
        return;
    if (OwnerSortsColumn())
        model_->SortRows([this](const TMapRow& a, const TMapRow& b) { return CompareRows(a, b); });
    else
        model_->SortRowsByText(SortColumn, SortAscending);
}

bool TSortListView::OwnerSortsColumn() {
    const TMapRows& rows = model_->Rows();
    if (!OnCustomSort || rows.size() < 2)
        return false;
    int res = 0;
    bool handled = false;
    OnCustomSort(this, SortColumn, *rows[0], *rows[1], res, handled);
    return handled;
}

int TSortListView::CompareRows(const TMapRow& a, const TMapRow& b) {
    int res = 0;
    bool handled = false;
    if (OnCustomSort)
        OnCustomSort(this, SortColumn, a, b, res, handled);
    if (!handled)
        res = platform::AsciiCompareAsUpper(a.Texts[static_cast<size_t>(SortColumn)],
                                            b.Texts[static_cast<size_t>(SortColumn)]);
    return SortAscending ? res : -res;
}

std::vector<bool> TSortListView::SelectedRows() const {
    std::vector<bool> selected(model_->Rows().size(), false);
    if (!selectionModel())
        return selected;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && static_cast<size_t>(r) < selected.size())
                selected[static_cast<size_t>(r)] = true;
    return selected;
}

void TSortListView::SetSelectedRows(const std::vector<bool>& selected) {
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    const int count = std::min(static_cast<int>(selected.size()), model_->rowCount());
    for (int r = 0; r < count;) {
        if (!selected[static_cast<size_t>(r)]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < count && selected[static_cast<size_t>(end) + 1])
            ++end;
        selection.select(model_->index(r, 0), model_->index(end, last));
        r = end + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TSortListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier) && current.isValid()) {
        const QModelIndex mark = model_->index(current.row(), 0);
        const bool checked = model_->data(mark, Qt::CheckStateRole).toInt() == Qt::Checked;
        model_->setData(mark, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace velmora
