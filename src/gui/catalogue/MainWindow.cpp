#include "gui/catalogue/MainWindow.h"

#include "gui/catalogue/ListLoader.h"

#include "gui/catalogue/CopyHandOff.h"
#include "gui/catalogue/GatheredLog.h"
#include "gui/catalogue/ProcessCommands.h"
#include "gui/catalogue/ProgramSettings.h"
#include "gui/text/DisplayText.h"
#include "operations/FieldEdits.h"
#include "operations/ListChecks.h"
#include "operations/MapListLoad.h"
#include "operations/MarkCommands.h"
#include "operations/Undo.h"
#ifdef VELMORA_HAVE_GEO
#include "gui/geo/GeoDocks.h"
#include "operations/geo/CornerResave.h"
#endif
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/RawFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace velmora {
namespace {

constexpr int ColumnWidths[mapfiles::ColumnCount] = {150, 150, 150, 150, 150, 150, 150,
                                                     110, 130, 150, 80,  60,  80,  130};
constexpr int Splitter2Width = 4;
constexpr int SplitterMinSide = 260;

std::string SettingsFile() {
    return platform::SettingsFilePath("vlm.ini");
}

/// Numbers that do not compare (NaN) sort before all others and equal to each other, so that the
/// order stays a valid one whatever a file holds.
int CompareNumbers(double a, double b) {
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

TMainForm::TMainForm(const TOptions& options, QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle("Velmora");
    // The desktop's own font and palette: none is named here.
    resize(903, 658);
    setMinimumSize(390, 240);

    tmrWait = new QTimer(this);
    tmrWait->setObjectName("tmrWait");
    tmrWait->setInterval(2000);
    tmrPause = new QTimer(this);
    tmrPause->setObjectName("tmrPause");

    BuildLayout();
    SetHost(std::make_unique<TWindowHost>(meRes, this));
    loader_ = std::make_unique<TListLoader>(statusBar());
    connect(loader_.get(), &TListLoader::Finished, this, &TMainForm::LoadFinished);
    BuildMenu();

    // An explicitly named library is the only one tried; otherwise the usual search applies.
    OziApi.Load(options.OziApiLibrary);
    FormCreate();
    ConnectProcessCommands(*this);
#ifdef VELMORA_HAVE_GEO
    geoview::AttachGeoDocks(
        *this, Rows, *Model, *lvMaps->selectionModel(), [this]() -> ICommandHost& { return Host(); },
        Settings.vlMaxFitPixels);
#endif
    SetUpDesktop();
}

TMainForm::~TMainForm() {
    loader_.reset();
    // The list view and the model go with the window's children; the rows they show must outlive them.
    delete lvMaps;
    lvMaps = nullptr;
    delete Model;
    Model = nullptr;
}

void TMainForm::BuildLayout() {
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    centralLayout->addWidget(Splitter1);

    pnlMain = new QWidget(Splitter1);
    pnlMain->setObjectName("pnlMain");
    auto* mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    Splitter2 = new QSplitter(Qt::Horizontal, pnlMain);
    Splitter2->setObjectName("Splitter2");
    Splitter2->setHandleWidth(Splitter2Width);
    Splitter2->setOpaqueResize(true);         // resizes live
    Splitter2->setChildrenCollapsible(false); // does not snap closed
    mainLayout->addWidget(Splitter2);

    pnl1 = new QWidget(Splitter2);
    pnl1->setObjectName("pnl1");
    auto* listLayout = new QVBoxLayout(pnl1);
    listLayout->setContentsMargins(0, 0, 0, 0);

    sbContainer = new QScrollArea(Splitter2);
    sbContainer->setObjectName("sbContainer");
    sbContainer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sbContainer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbContainer->setWidgetResizable(true);
    sbContainer->setWidget(new QWidget(sbContainer));
    Splitter2->addWidget(pnl1);
    Splitter2->addWidget(sbContainer);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);

    meRes = new QPlainTextEdit(Splitter1);
    meRes->setObjectName("meRes");
    meRes->setReadOnly(true);
    meRes->setLineWrapMode(QPlainTextEdit::NoWrap);
    meRes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meRes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Splitter1->addWidget(pnlMain);
    Splitter1->addWidget(meRes);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({658 - 64 - 3, 64});

    setCentralWidget(central);
}

QAction* TMainForm::MenuItem(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("mnuMain");

    auto menu = [&](QWidget* owner, const char* name, const char* caption) {
        QMenu* m = owner == bar ? bar->addMenu(QString::fromLatin1(caption))
                                : static_cast<QMenu*>(owner)->addMenu(QString::fromLatin1(caption));
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    // Items of commands that are not part of this program yet are shown, disabled.
    auto item = [&](QMenu* m, const char* name, const char* caption, void (TMainForm::*handler)() = nullptr,
                    const QKeySequence& key = {}) {
        QAction* a = m->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        a->setShortcut(key);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        else
            a->setEnabled(false);
        return a;
    };
    auto command = [&](QMenu* m, const char* name, const char* caption, const std::function<void()>& run) {
        QAction* a = m->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, run] { RunCommand(run); });
        return a;
    };

    QMenu* dir = menu(bar, "mnuDir", "Directory");
    item(dir, "mnuChoose", "Choose single", &TMainForm::mnuChooseClick);
    item(dir, "mnuAppend", "Append single", &TMainForm::mnuAppendClick);
    item(dir, "mnuChooseRec", "Choose with subdirs", &TMainForm::mnuChooseRecClick);
    dir->addSeparator();
    QAction* exit = dir->addAction("Exit program");
    exit->setObjectName("mnuExit");
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* editMenu = menu(bar, "mnuEdit", "Edit");
    item(editMenu, "mnuUndo", "Undo", &TMainForm::mnuUndoClick, QKeySequence(QKeySequence::Undo));

    QMenu* mark = menu(bar, "mnuMark", "Mark");
    item(mark, "mnuMarkAll", "All", &TMainForm::mnuMarkAllClick);
    item(mark, "mnuMarkNone", "None", &TMainForm::mnuMarkNoneClick);
    item(mark, "mnuMarkInvert", "Invert", &TMainForm::mnuMarkInvertClick);
    mark->addSeparator();
    item(mark, "mnuMarkSel", "Selected", &TMainForm::mnuMarkSelClick);
    item(mark, "mnuMarkSelectedOnly", "Selected only", &TMainForm::mnuMarkSelectedOnlyClick,
         QKeySequence(Qt::CTRL | Qt::Key_M));
    mark->addSeparator();
    item(mark, "mnuMarkCorrect", "All correct maps", &TMainForm::mnuMarkCorrectClick);
    item(mark, "mnuMDisID", "Map path = image path", &TMainForm::mnuMDisIDClick);

    QMenu* list = menu(bar, "mnuList", "List");
    item(list, "mnuRemoveFromList", "Remove marked from list", &TMainForm::mnuRemoveFromListClick,
         QKeySequence(Qt::Key_Delete));
    item(list, "mnuShowDirs", "Show directories in use", &TMainForm::mnuShowDirsClick);
    item(list, "mnuRescanDirs", "Rescan directories in use", &TMainForm::mnuRescanDirsClick);
    list->addSeparator();
    // A check selects the rows it points at and offers to mark them.
    auto check = [&](const char* name, const char* caption,
                     std::vector<bool> (*run)(const TMapRows&, ICommandHost&)) {
        command(list, name, caption, [this, run] {
            if (!Rows.empty())
                PointAtRows(run(Rows, *host_));
        });
    };
    check("mnuCheckUnique", CheckUniqueCaption, &CheckUnique);
    list->addSeparator();
    check("mnuCheckMapNames", CheckMapNamesCaption, &CheckMapNames);
    check("mnuCheckMapNamesAndMapPathsAreUnique", CheckMapPathsCaption, &CheckMapNamesAndMapPathsAreUnique);
    check("mnuCheckMapNamesAndImagePathsAreUnique", CheckImagePathsCaption,
          &CheckMapNamesAndImagePathsAreUnique);
    list->addSeparator();
    command(list, "mnuCalcImagesSize", "Calculate map image files size",
            [this] { CalcImagesSize(Rows, *host_); });

    // Field edits reread the rows they changed: texts and marks may change anywhere in the list.
    auto edit = [&](QMenu* m, const char* name, const char* caption,
                    const std::function<platform::Result<void>(TMapRows&, ICommandHost&)>& run) {
        QAction* a = m->addAction(QString::fromLatin1(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, a, run] {
            RunWriteCommand(a, [this, run] {
                struct Refresh {
                    TMapListModel* model;
                    ~Refresh() { model->RowsChanged(); }
                } refresh{Model};
                if (const auto done = run(Rows, *host_); !done)
                    host_->ShowError(platform::Describe(done.error()));
            });
        });
        return a;
    };

    QMenu* process = menu(bar, "mnuProcess", "Process");
    QMenu* copy = menu(process, "mnuCopy", "Create functional copy of map files ");
    item(copy, "mnuCopyAndGo", "and go to them");
    item(copy, "mnuCopyAndStay", "and stay here");
    QMenu* flat = menu(process, "mnuCreateFlatCopy", "Create functional flat copy of map files ");
    item(flat, "mnuFlatCopyAndGo", "and go to them");
    item(flat, "mnuFlatCopyAndStay", "and stay here");
    process->addSeparator();
    item(process, "mnuJustCopy", "Copy map files (no changes)");
    QMenu* toImages = menu(process, "mnuCopyToImages", "Copy map files to the folder of their images");
    item(toImages, "mnuCopyToImagesAndGo", "and go to them");
    item(toImages, "mnuCopyToImagesAndStay", "and stay here");
    item(process, "mnuCopyImages", "Copy images to the folder of their map files");
    process->addSeparator();
    item(process, "mnuResaveInOzi", "Resave map files in OziExplorer");
    process->addSeparator();
    item(process, "mnuRemoveExt", "Remove extention from map name");
    item(process, "mnuChangeName", "Change map name");
    process->addSeparator();
    edit(process, "mnuRemoveImagePath", "Remove image path safely", &RemoveImagePathSafely);
    edit(process, "mnuRemovePathInsecure", "Remove image path not safely", &RemoveImagePathNotSafely);
    process->addSeparator();
    QMenu* rename = menu(process, "mnuRenamePair", "Rename both map and image file");
    item(rename, "mnuRenameWithMapName", "Using map name");
    process->addSeparator();
    edit(process, "mnuIncludeMM", "Include in moving map", &IncludeInMovingMap);
    edit(process, "mnuExcludeMM", "Exclude from moving map", &ExcludeFromMovingMap);
    process->addSeparator();
#ifdef VELMORA_HAVE_GEO
    // Without the map viewer to recompute the corners, they are computed here rather than left empty.
    edit(process, "mnuDefaultBorders", "Default borders", [this](TMapRows& rows, ICommandHost& host) {
        return OziApi.IsLoaded() ? SetDefaultBorders(rows, host)
                                 : SetDefaultBordersAndCorners(rows, host, Settings.vlMaxFitPixels);
    });
#else
    edit(process, "mnuDefaultBorders", "Default borders", &SetDefaultBorders);
#endif
    // Submenus whose every command is still to come are disabled as a whole.
    for (QMenu* m : {copy, flat, toImages, rename})
        m->menuAction()->setEnabled(false);

    QMenu* help = menu(bar, "mnuHelp", "Help");
    item(help, "mnuHelpRu", "Russian help", &TMainForm::mnuHelpRuClick);
    item(help, "mnuAbout", "About", &TMainForm::mnuAboutClick);
}

void TMainForm::FormCreate() {
    Settings = ReadProgramSettings(SettingsFile());
    tmrPause->setInterval(Settings.vlWaitForOzi);
    // Nothing the window remembers could be kept without its folder: it is made now, or the window says why.
    if (const auto made = platform::MakeDirs(platform::SettingsDir()); !made)
        host_->Log("The settings cannot be kept: the folder " + platform::SettingsDir() +
                   " cannot be made: " + made.error().Text);

    Model = new TMapListModel(Rows, this);
    lvMaps = new TSortListView(Model, pnl1);
    lvMaps->setObjectName("lvMaps");
    pnl1->layout()->addWidget(lvMaps);
    lvMaps->UseOwnImages();
    lvMaps->OnCustomSort = [this](TSortListView* s, int c, const TMapRow& a, const TMapRow& b, int& r,
                                  bool& h) { Compare(s, c, a, b, r, h); };
    for (int c = 0; c < mapfiles::ColumnCount; ++c)
        lvMaps->setColumnWidth(c, ColumnWidths[c]);

    DirsInUse.Clear();
    ListChanged = false;
    HideTaskPanels();
    if (Settings.vlUseTolva)
        CopyHandOff = std::make_unique<TCopyHandOff>(*this);
    ProbeMapViewer();
}

void TMainForm::ProbeMapViewer() {
    TOziVersion api = OziApi.GetApiVersion();
    oziApiInstalled_ = api.Result == 1;
    if (!oziApiInstalled_) {
        host_->Log("Ozi API is not installed, some functions will be disabled.");
        MenuItem("mnuResaveInOzi")->setEnabled(false);
        return;
    }
    host_->Log("OziExplorer API installed, version is " + api.Text);
    int found = -1;
    try {
        found = OziApi.FindOzi();
    } catch (const OziApiError&) {
        // A library without the function cannot tell; the viewer counts as not running.
    }
    if (found != 0) {
        host_->Log("OziExplorer is not running.");
        return;
    }
    host_->Log("OziExplorer is running.");
    TOziVersion ozi = OziApi.GetOziVersion();
    if (ozi.Result == 1) {
        host_->Log("OziExplorer version is " + ozi.Text);
        host_->Log("Please clear all map objects and close the current map before using OziExplorer API");
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!closed_ && !ConfirmClose()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    loader_->Cancel();
    OziApi.CloseApi();
    if (const auto written = WriteProgramSettings(SettingsFile(), Settings); !written) {
        // The window is going; the settings are all that is lost.
        std::fprintf(stderr, "%s\n", written.error().Text.c_str());
    }
    SaveWindowState();
}

void TMainForm::SetHost(std::unique_ptr<TWindowHost> host) {
    host_ = std::move(host);
    host_->WorkFolders = [this] { return ProcessedFolders(); };
}

std::vector<std::string> TMainForm::ProcessedFolders() const {
    std::vector<std::string> folders = DirsInUse.Items();
    if (!CurrentDir.empty())
        folders.push_back(CurrentDir);
    return folders;
}

void TMainForm::HideTaskPanels() {
    sbContainer->setMinimumWidth(0);
    pnl1->setMinimumWidth(0);
    sbContainer->hide();
}

void TMainForm::ShowTaskPanels() {
    sbContainer->show();
    // While the column is shown, dragging Splitter2 leaves neither side narrower than this.
    sbContainer->setMinimumWidth(SplitterMinSide);
    pnl1->setMinimumWidth(SplitterMinSide);
    const int total = Splitter2->width() - Splitter2Width;
    const int column =
        std::clamp(taskPanelsWidth_, SplitterMinSide, std::max(SplitterMinSide, total - SplitterMinSide));
    Splitter2->setSizes({std::max(SplitterMinSide, total - column), column});
}

bool TMainForm::TaskPanelsShown() const {
    return !sbContainer->isHidden();
}

void TMainForm::Compare(TSortListView*, int ColIndex, const TMapRow& Item1, const TMapRow& Item2, int& Res,
                        bool& Handled) {
    // Equal numbers compare equal: a sort needs a valid order, and the stable sort keeps such rows
    // in the order they had.
    if (ColIndex == mapfiles::colScale) {
        Handled = true;
        Res = CompareNumbers(Item1.Data.Scale, Item2.Data.Scale);
    } else if (ColIndex == mapfiles::colMMPNum) {
        Handled = true;
        Res = Item1.Data.MMPNum < Item2.Data.MMPNum ? -1 : (Item1.Data.MMPNum > Item2.Data.MMPNum ? 1 : 0);
    }
}

void TMainForm::RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        host_->ShowError(e.what());
    }
}

void TMainForm::RunListCommand(const std::function<void()>& command) {
    RunCommand([&] {
        TMapListModel::ResetGuard reset(*Model);
        command();
    });
}

void TMainForm::RunMarkCommand(const std::function<void()>& command) {
    RunCommand([&] {
        command();
        Model->MarksChanged();
    });
}

void TMainForm::RunDirectoryCommand(TListLoad::TKind kind) {
    if (Loading())
        return;
    std::optional<std::string> dir = ChooseMapDirectory(CurrentDir, *host_);
    if (!dir)
        return;
    CurrentDir = *dir;
    if (kind != TListLoad::TKind::Append)
        AddToRecent(CurrentDir, kind == TListLoad::TKind::Subdirs);
    StartLoad(TListLoad(kind, {CurrentDir}), true);
}

void TMainForm::OpenDirectory(const std::string& dir, bool withSubdirs) {
    if (Loading())
        return;
    CurrentDir = dir;
    AddToRecent(dir, withSubdirs);
    StartLoad(TListLoad(withSubdirs ? TListLoad::TKind::Subdirs : TListLoad::TKind::Single, {dir}), true);
}

void TMainForm::StartLoad(TListLoad load, bool changesList) {
    loadChangesList_ = changesList;
    if (Settings.vlUseCatalogue)
        load.UseCatalogue(MapCataloguePath());
    // The worker reads the rows (an append reads some of them again): nothing may change them meanwhile.
    menuBar()->setEnabled(false);
    lvMaps->setEnabled(false);
    loader_->Start(std::move(load), Rows);
}

void TMainForm::LoadFinished() {
    TListLoad load = loader_->TakeLoad();
    {
        TMapListModel::ResetGuard reset(*Model);
        TGatheredLog log(*host_);
        load.Apply(Rows, DirsInUse, log);
    }
    // The rows came in the order of the folders: the arrow on the header holds only once they are sorted.
    lvMaps->SortAgain();
    if (loadChangesList_)
        ListChanged = true;
    menuBar()->setEnabled(true);
    lvMaps->setEnabled(true);
    SelectDroppedMaps();
}

bool TMainForm::Loading() const {
    return loader_->Running();
}

void TMainForm::WaitForLoad() {
    loader_->Wait();
    host_->FlushLog();
}

void TMainForm::CancelLoad() {
    loader_->Cancel();
}

void TMainForm::mnuChooseClick() {
    RunDirectoryCommand(TListLoad::TKind::Single);
}

void TMainForm::mnuAppendClick() {
    RunDirectoryCommand(TListLoad::TKind::Append);
}

void TMainForm::mnuChooseRecClick() {
    RunDirectoryCommand(TListLoad::TKind::Subdirs);
}

void TMainForm::RunWriteCommand(QAction* item, const std::function<void()>& command) {
    // A command in a submenu is named by the submenu and the item ("... and stay here").
    QString caption = item->text();
    if (auto* menu = qobject_cast<QMenu*>(item->parent()); menu && menu->objectName() != "mnuProcess")
        caption = menu->title() + caption;
    caption.remove('&');
    const std::string name = caption.trimmed().toStdString();
    const int marked = static_cast<int>(
        std::count_if(Rows.begin(), Rows.end(), [](const auto& row) { return row->Checked; }));
    const std::string key = item->objectName().toStdString();
    if (marked > 1 && platform::IniFile(SettingsFile()).ReadInteger(DontAskSection, key, 0) == 0) {
        bool dontAskAgain = false;
        if (!host_->ConfirmBatch(BatchQuestion(name, marked), dontAskAgain))
            return;
        if (dontAskAgain) {
            platform::IniFile ini(SettingsFile());
            ini.WriteInteger(DontAskSection, key, 1);
            if (auto saved = ini.Save(); !saved)
                host_->Log(platform::Describe(saved.error()));
        }
    }
    host_->BeginBatch(name);
    struct EndBatch {
        TWindowHost& host;
        int marked;
        ~EndBatch() { host.EndBatch(marked); }
    } end{*host_, marked};
    RunCommand(command);
}

void TMainForm::mnuUndoClick() {
    RunCommand([this] {
        // A copy by the engine ends its batch when its last image has arrived; its batch is not undone
        // under its feet.
        if (CopyHandOff && CopyHandOff->ControllerList.Count() > 0) {
            host_->Log("A copy is running: undo once it has ended.");
            return;
        }
        const std::vector<TBatch> batches = ListBatches(JournalFolder());
        const std::optional<TBatch> last = LastUndoableBatch(batches);
        if (!last) {
            host_->Log("Nothing to undo.");
            return;
        }
        host_->BeginBatch("Undo " + last->Name);
        const platform::Result<TUndoSummary> undone = UndoBatch(*last, batches, *host_);
        host_->EndBatch(0, false);
        if (!undone)
            host_->ShowError(platform::Describe(undone.error()));
        // Files were rewritten and renamed back: the list is read anew.
        mnuRescanDirsClick();
    });
}

void TMainForm::mnuRescanDirsClick() {
    if (!Loading())
        StartLoad(TListLoad(TListLoad::TKind::Rescan, DirsInUse.Items()), false);
}

void TMainForm::mnuMarkAllClick() {
    RunMarkCommand([this] { MarkAll(Rows, *host_, ShownRows()); });
}

void TMainForm::mnuMarkNoneClick() {
    RunMarkCommand([this] { MarkNone(Rows, *host_, ShownRows()); });
}

void TMainForm::mnuMarkInvertClick() {
    RunMarkCommand([this] { MarkInvert(Rows, *host_, ShownRows()); });
}

void TMainForm::mnuMarkSelClick() {
    RunMarkCommand([this] { MarkSelected(Rows, lvMaps->SelectedRows(), *host_, ShownRows()); });
}

void TMainForm::mnuMarkSelectedOnlyClick() {
    RunMarkCommand([this] { MarkSelectedOnly(Rows, lvMaps->SelectedRows(), *host_, ShownRows()); });
}

void TMainForm::mnuMarkCorrectClick() {
    RunMarkCommand([this] { MarkCorrect(Rows, *host_, ShownRows()); });
}

void TMainForm::mnuMDisIDClick() {
    RunMarkCommand([this] { MarkMapPathIsImagePath(Rows, *host_, ShownRows()); });
}

void TMainForm::mnuRemoveFromListClick() {
    if (Rows.empty())
        return;
    RunListCommand([this] { RemoveMarked(Rows, DirsInUse, ListChanged, *host_); });
}

void TMainForm::mnuShowDirsClick() {
    RunCommand([this] {
        ShowDirs(DirsInUse, *host_);
        meRes->verticalScrollBar()->setValue(meRes->verticalScrollBar()->maximum());
    });
}

void TMainForm::mnuHelpRuClick() {
    // The result is not examined: a missing page simply does not open.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFile::decodeName(platform::ProgramDataFilePath("help_ru.htm").c_str())));
}

void TMainForm::mnuAboutClick() {
    RunCommand([this] { About(Settings.vlUseTolva, *host_); });
}

} // namespace velmora
