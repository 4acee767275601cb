// TMainForm as a desktop program: what people expect of a window besides its commands.

#include "gui/catalogue/CloseDuringCopy.h"
#include "gui/catalogue/CommandStates.h"
#include "gui/catalogue/CopyHandOff.h"
#include "gui/catalogue/EmptyListHint.h"
#include "gui/catalogue/FilterBar.h"
#include "gui/catalogue/FolderDrop.h"
#include "gui/catalogue/ListFilter.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/MenuBarKeys.h"
#include "gui/catalogue/Mnemonics.h"
#include "gui/catalogue/PreferencesDialog.h"
#include "gui/catalogue/StatusCounts.h"
#include "gui/catalogue/ViewerCommands.h"
#include "gui/catalogue/WindowState.h"
#include "operations/MarkCommands.h"
#include "platform/AppPaths.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace velmora {
namespace {

std::string WindowStateFile() {
    return platform::SettingsFilePath("vlm.ini");
}

// Room left around the window for the title bar and borders the window manager adds.
constexpr QSize FrameAllowance(16, 48);

} // namespace

void TMainForm::SetUpDesktop() {
    setWindowIcon(QIcon::fromTheme(QStringLiteral("org.velmora.Velmora"),
                                   QIcon(QStringLiteral(":/icons/org.velmora.Velmora.png"))));
    SetUpFilter();
    SetUpKeys();
    SetUpRecent();
    AddMnemonics(*menuBar());

    // A column is never narrower than its caption, in whatever font the desktop gives.
    QHeaderView* header = lvMaps->horizontalHeader();
    for (int c = 0; c < Model->columnCount(); ++c)
        lvMaps->setColumnWidth(c, std::max(lvMaps->columnWidth(c), header->sectionSizeHint(c)));

    StatusCounts = new TStatusCounts(Rows, *Model, *lvMaps->selectionModel(), statusBar());
    statusBar()->addPermanentWidget(StatusCounts);
    new TEmptyListHint(*lvMaps);
    new TFolderDrop(*this, [this](const TDropped& dropped) { OpenDropped(dropped); });
    // A load replaces the rows at once or adds them as they are read.
    connect(Model, &QAbstractItemModel::modelReset, this, &TMainForm::UpdateTitle);
    connect(Model, &QAbstractItemModel::rowsInserted, this, &TMainForm::UpdateTitle);
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] {
        if (TaskPanelsShown())
            taskPanelsWidth_ = Splitter2->sizes().at(1);
    });
    ExplainViewerCommands(*this);
    new TCommandStates(*this, Rows, DirsInUse, *Model);
    // Whatever a command writes comes into view, however far back the log was scrolled or sized.
    QScrollBar* logBar = meRes->verticalScrollBar();
    connect(logBar, &QScrollBar::rangeChanged, logBar, [logBar](int, int max) { logBar->setValue(max); });
    RestoreWindowState();
}

void TMainForm::SetUpKeys() {
    // The desktop's own keys where it has them; the others as the desktops' file managers use them.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"mnuChoose", QKeySequence::Open},
        {"mnuChooseRec", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"mnuRescanDirs", QKeySequence::Refresh},
        {"mnuExit", QKeySequence::Quit},
        {"mnuHelpRu", QKeySequence::HelpContents},
    };
    for (const auto& [name, key] : keys)
        MenuItem(name)->setShortcut(key);

    // Closing the folder empties the list, as closing a document does.
    QMenu* dir = findChild<QMenu*>(QStringLiteral("mnuDir"));
    QAction* close = new QAction(QStringLiteral("Close folder"), dir);
    close->setObjectName(QStringLiteral("mnuCloseDir"));
    close->setShortcut(QKeySequence::Close);
    dir->insertAction(MenuItem("mnuExit"), close);
    dir->insertSeparator(MenuItem("mnuExit"));
    connect(close, &QAction::triggered, this, &TMainForm::mnuCloseDirClick);

    // Tab goes on to the next field instead of from cell to cell.
    lvMaps->setTabKeyNavigation(false);
    new TMenuBarKeys(*this);
}

void TMainForm::mnuPreferencesClick() {
    TPreferencesDialog dialog(Settings, WindowStateFile(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Settings = dialog.Settings();
    tmrPause->setInterval(Settings.vlWaitForOzi);
}

void TMainForm::mnuCloseDirClick() {
    if (Loading() || (Rows.empty() && CurrentDir.empty()))
        return;
    RunListCommand([this] {
        Rows.clear();
        DirsInUse.Clear();
        ListChanged = true;
    });
    CurrentDir.clear();
    UpdateTitle();
}

void TMainForm::SetUpFilter() {
    // Paths tell folders apart by their last names: a cut path keeps both ends.
    lvMaps->setTextElideMode(Qt::ElideMiddle);
    FilterBar = new TFilterBar(*lvMaps, pnl1);
    static_cast<QBoxLayout*>(pnl1->layout())->insertWidget(0, FilterBar);

    QMenu* edit = findChild<QMenu*>(QStringLiteral("mnuEdit"));
    edit->addSeparator();
    QAction* find = edit->addAction(QStringLiteral("Find"));
    find->setObjectName(QStringLiteral("mnuFind"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, FilterBar, &TFilterBar::Focus);
    QAction* preferences = new QAction(QStringLiteral("Preferences"), edit);
    preferences->setObjectName(QStringLiteral("mnuPreferences"));
    preferences->setShortcut(QKeySequence::Preferences);
    connect(preferences, &QAction::triggered, this, &TMainForm::mnuPreferencesClick);
    QAction* selectAll = edit->addAction(QStringLiteral("Select all"));
    selectAll->setObjectName(QStringLiteral("mnuSelectAll"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    // The text fields keep Ctrl+A for their text; the list's own Ctrl+A would select hidden rows too.
    connect(selectAll, &QAction::triggered, this, [this] {
        std::vector<bool> rows = ShownRows();
        if (rows.empty())
            rows.assign(Rows.size(), true);
        lvMaps->SetSelectedRows(rows);
    });

    edit->addSeparator();
    edit->addAction(preferences);

    // While a filter is in use the Mark commands act on the rows it shows, and the menu says so.
    QMenu* mark = findChild<QMenu*>(QStringLiteral("mnuMark"));
    QAction* scope = mark->insertSection(mark->actions().value(0), QString());
    scope->setObjectName(QStringLiteral("mnuMarkScope"));
    scope->setVisible(false);
    connect(&FilterBar->Filter(), &TListFilter::Changed, this, [this, scope] {
        const TListFilter& filter = FilterBar->Filter();
        scope->setVisible(filter.Active());
        scope->setText(QStringLiteral("Acting on the shown maps: ") +
                       TListFilter::CountText(filter.ShownCount(), filter.Total()));
    });
}

void TMainForm::PointAtRows(const std::vector<bool>& rows) {
    // A row the filter hides would be selected out of sight.
    const std::vector<bool> shown = ShownRows();
    for (size_t i = 0; i < rows.size() && !shown.empty(); ++i)
        if (rows[i] && !shown[i]) {
            FilterBar->edFilter->clear();
            break;
        }
    lvMaps->SetSelectedRows(rows);
    const auto first = std::find(rows.begin(), rows.end(), true);
    if (first == rows.end())
        return;
    lvMaps->scrollTo(Model->index(static_cast<int>(first - rows.begin()), 0));
    const auto count = std::count(rows.begin(), rows.end(), true);
    if (host_->AskYesNo("Mark only the " + std::to_string(count) + " maps the check names, and no others?"))
        RunMarkCommand([this, &rows] { MarkSelectedOnly(Rows, rows, *host_); });
}

void TMainForm::OpenDropped(const TDropped& dropped) {
    if (Loading())
        return;
    const std::string folder = QFile::encodeName(dropped.Folder).toStdString();
    bool withSubdirs = false;
    if (dropped.MapFiles.isEmpty()) {
        withSubdirs = Settings.vlDropSubdirs == TDropSubdirs::Always ||
                      (Settings.vlDropSubdirs == TDropSubdirs::Ask &&
                       host_->AskYesNo("Load the maps in the subfolders of " + folder + " too?"));
    }
    selectAfterLoad_ = dropped.MapFiles;
    OpenDirectory(folder, withSubdirs);
}

void TMainForm::SelectDroppedMaps() {
    if (selectAfterLoad_.isEmpty())
        return;
    QSet<QString> wanted;
    for (const QString& file : std::as_const(selectAfterLoad_))
        wanted.insert(QDir::cleanPath(file));
    selectAfterLoad_.clear();
    // The rows are found by what they show, the folder and the file name of their map.
    std::vector<bool> rows(static_cast<size_t>(Model->rowCount()), false);
    for (int r = 0; r < Model->rowCount(); ++r) {
        const QString path = Model->data(Model->index(r, mapfiles::colMapPath), Qt::DisplayRole).toString() +
                             QLatin1Char('/') +
                             Model->data(Model->index(r, mapfiles::colMapFile), Qt::DisplayRole).toString();
        rows[static_cast<size_t>(r)] = wanted.contains(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    }
    lvMaps->SetSelectedRows(rows);
    if (const auto first = std::find(rows.begin(), rows.end(), true); first != rows.end())
        lvMaps->scrollTo(Model->index(static_cast<int>(first - rows.begin()), 0));
}

std::vector<bool> TMainForm::ShownRows() const {
    return FilterBar ? FilterBar->Filter().ShownRows() : std::vector<bool>{};
}

// The folder first, then the program, with the separator the desktops put between them.
void TMainForm::UpdateTitle() {
    if (CurrentDir.empty())
        setWindowTitle(QStringLiteral("Velmora"));
    else
        setWindowTitle(QDir::toNativeSeparators(QFile::decodeName(CurrentDir.c_str())) +
                       QStringLiteral(" — Velmora"));
}

void TMainForm::RestoreWindowState() {
    const TWindowState state = ReadWindowState(WindowStateFile());
    if (state.ColumnWidths.size() == static_cast<size_t>(Model->columnCount()))
        for (int c = 0; c < Model->columnCount(); ++c)
            lvMaps->setColumnWidth(c, state.ColumnWidths[static_cast<size_t>(c)]);
    if (state.PanelColumnWidth > 0)
        taskPanelsWidth_ = state.PanelColumnWidth;
    lvMaps->SetSort(state.SortColumn, state.SortAscending);
    if (!state.Docks.isEmpty())
        restoreState(state.Docks);
    FitOnScreen(state.Geometry);
    if (state.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The log never takes more than a third of the window: a height saved on a larger screen, or at
    // another scale, must leave the list its rows.
    if (state.LogHeight > 0) {
        const int log = std::min(state.LogHeight, std::max(1, height() / 3));
        Splitter1->setSizes({std::max(1, height() - log), log});
    }
}

void TMainForm::FitOnScreen(QRect wanted) {
    QScreen* target = wanted.isNull() ? nullptr : QGuiApplication::screenAt(wanted.center());
    if (!target)
        target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect room = target->availableGeometry();
    QSize size = wanted.isNull() ? this->size() : wanted.size();
    size = size.boundedTo(room.size() - FrameAllowance).expandedTo(minimumSize());
    resize(size);
    QRect place(wanted.isNull() ? QPoint() : wanted.topLeft(), size + FrameAllowance);
    if (wanted.isNull() || !room.contains(place)) {
        place.moveCenter(room.center());
        place.moveTopLeft(QPoint(std::max(room.left(), place.left()), std::max(room.top(), place.top())));
    }
    move(place.topLeft());
}

void TMainForm::SaveWindowState() {
    TWindowState state;
    state.Maximized = isMaximized();
    state.Geometry =
        state.Maximized ? QRect(normalGeometry().topLeft(), normalGeometry().size()) : QRect(pos(), size());
    if (const QList<int> sizes = Splitter1->sizes(); sizes.size() == 2 && sizes[1] > 0)
        state.LogHeight = sizes[1];
    if (TaskPanelsShown())
        taskPanelsWidth_ = Splitter2->sizes().at(1);
    state.PanelColumnWidth = taskPanelsWidth_;
    for (int c = 0; c < Model->columnCount(); ++c)
        state.ColumnWidths.push_back(lvMaps->columnWidth(c));
    state.SortColumn = lvMaps->SortColumn;
    state.SortAscending = lvMaps->SortAscending;
    state.Docks = saveState();
    if (const auto written = WriteWindowState(WindowStateFile(), state); !written)
        std::fprintf(stderr, "%s\n", written.error().Text.c_str());
}

bool TMainForm::ConfirmClose() {
    // A second close while the copies are being stopped waits for the first one.
    if (stoppingCopies_)
        return false;
    if (!CopyHandOff || !CopyInProgress(*CopyHandOff))
        return true;
    if (!host_->AskYesNo("A copy is still running. Stop it and close the window?"))
        return false;
    stoppingCopies_ = true;
    if (!CancelCopies(*CopyHandOff))
        host_->Log("The copy did not stop in time; the window closes anyway.");
    stoppingCopies_ = false;
    return true;
}

} // namespace velmora
