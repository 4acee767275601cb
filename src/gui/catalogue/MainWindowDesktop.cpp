// TMainForm as a desktop program: what people expect of a window besides its commands.

#include "gui/catalogue/CloseDuringCopy.h"
#include "gui/catalogue/CopyHandOff.h"
#include "gui/catalogue/EmptyListHint.h"
#include "gui/catalogue/FolderDrop.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/Mnemonics.h"
#include "gui/catalogue/StatusCounts.h"
#include "gui/catalogue/ViewerCommands.h"
#include "gui/catalogue/WindowState.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>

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
    AddMnemonics(*menuBar());

    // A column is never narrower than its caption, in whatever font the desktop gives.
    QHeaderView* header = lvMaps->horizontalHeader();
    for (int c = 0; c < Model->columnCount(); ++c)
        lvMaps->setColumnWidth(c, std::max(lvMaps->columnWidth(c), header->sectionSizeHint(c)));

    StatusCounts = new TStatusCounts(Rows, *Model, *lvMaps->selectionModel(), statusBar());
    statusBar()->addPermanentWidget(StatusCounts);
    new TEmptyListHint(*lvMaps);
    new TFolderDrop(*this, [this](const std::string& folder) { OpenDirectory(folder, false); });
    // A load replaces the rows at once or adds them as they are read.
    connect(Model, &QAbstractItemModel::modelReset, this, &TMainForm::UpdateTitle);
    connect(Model, &QAbstractItemModel::rowsInserted, this, &TMainForm::UpdateTitle);
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] {
        if (TaskPanelsShown())
            taskPanelsWidth_ = Splitter2->sizes().at(1);
    });
    ExplainViewerCommands(*this);
    RestoreWindowState();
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
    if (state.LogHeight > 0)
        Splitter1->setSizes({std::max(1, height() - state.LogHeight), state.LogHeight});
    if (state.PanelColumnWidth > 0)
        taskPanelsWidth_ = state.PanelColumnWidth;
    FitOnScreen(state.Geometry);
    if (state.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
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
