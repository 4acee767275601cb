#pragma once

// TMainForm, Velmora's main window: the map list, the status log, the column of copy progress
// panels, the menu of every command, the program settings and the map viewer probe at start.
//
// Every command runs on the main thread to its end, except the loads of the list: those read on a worker
// (TListLoader) while the window stays usable, with the list and the menus locked until the rows are in.
// An error that ends a command goes to one error box; the program goes on with what the command had done.

#include "gui/catalogue/MapListModel.h"
#include "gui/catalogue/ProgramSettings.h"
#include "gui/catalogue/RecentFolders.h"
#include "gui/catalogue/SortListViews.h"
#include "gui/catalogue/WindowHost.h"
#include "operations/DirList.h"
#include "operations/MapList.h"
#include "operations/MapListLoad.h"
#include "operations/OziApi.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QTimer;

namespace velmora {

class TCopyHandOff;
class TFilterBar;
struct TDropped;
class TListLoader;
class TStatusCounts;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    struct TOptions {
        /// The map viewer's API library; empty: the one beside the program, then the library path.
        std::string OziApiLibrary;
    };

    explicit TMainForm(const TOptions& options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Components, named as the commands and the tests know them.
    QWidget* pnlMain = nullptr;
    QWidget* pnl1 = nullptr;
    TSortListView* lvMaps = nullptr;
    QPlainTextEdit* meRes = nullptr;
    QScrollArea* sbContainer = nullptr;
    QSplitter* Splitter1 = nullptr; // between the list and the status log
    QSplitter* Splitter2 = nullptr; // between the list and the panel column
    QTimer* tmrWait = nullptr;
    QTimer* tmrPause = nullptr;

    /// The rows of lvMaps, in list order; the view shows them through Model.
    TMapRows Rows;
    TMapListModel* Model = nullptr;
    /// The directory last chosen with a Directory command; empty at start.
    std::string CurrentDir;
    /// vlm.ini as read at start; written back at close.
    ProgramSettings Settings;
    /// The directories of the listed maps, rebuilt after every load and removal.
    TDirList DirsInUse;
    /// Set by the loads that replace or extend the list and by removals; the copy hand-off clears it,
    /// so that a copy's completion reads the rows again only while the list is the one it copied.
    bool ListChanged = false;
    TOziApi OziApi;
    /// The image copy's hand-off to the copy engine; exists only when Settings.vlUseTolva was on at start.
    std::unique_ptr<TCopyHandOff> CopyHandOff;
    /// Whether the map viewer API answered at start; the resave command needs it.
    bool OziApiInstalled() const { return oziApiInstalled_; }

    /// The menu item of that component name (mnuChoose, mnuMarkAll, ...).
    QAction* MenuItem(const char* name) const;

    /// The counts in the status bar.
    TStatusCounts* StatusCounts = nullptr;
    /// The filter field above the list.
    TFilterBar* FilterBar = nullptr;
    /// The rows the filter shows, one flag per row; empty while no filter is in use. The Mark commands
    /// act on these rows only.
    std::vector<bool> ShownRows() const;

    /// Replaces the dialogs' side of the commands (tests answer the dialogs this way).
    void SetHost(std::unique_ptr<TWindowHost> host);
    TWindowHost& Host() { return *host_; }
    /// Runs the write command of the menu item as a batch of the journal. When it would change more than one
    /// map, asks first, unless the user said not to ask again for this command (kept in vlm.ini).
    void RunWriteCommand(QAction* item, const std::function<void()>& command);

    /// The folders the window works on: the one the list was loaded from and those of its maps. A command
    /// reaches files beneath them; a file outside them is acted on only after the user agrees.
    std::vector<std::string> ProcessedFolders() const;

    void HideTaskPanels();
    void ShowTaskPanels();
    bool TaskPanelsShown() const;

    /// The list's comparison of the numeric columns; every other column is left to the text sort.
    void Compare(TSortListView* Sender, int ColIndex, const TMapRow& Item1, const TMapRow& Item2, int& Res,
                 bool& Handled);

    /// Loads a folder as "Choose single" or "Choose with subdirs" would after the folder dialog
    /// (the program's folder argument). The load goes on in the background: see WaitForLoad.
    void OpenDirectory(const std::string& dir, bool withSubdirs);
    /// Opens the folder opened last, as it was opened, when the settings ask for it and it is still there;
    /// false when nothing is opened.
    bool ReopenLast();
    /// The folders opened last, newest first (Directory > Recent).
    TRecentFolders Recent;
    /// Puts the folder first in Directory > Recent and in vlm.ini.
    void AddToRecent(const std::string& folder, bool withSubdirs);
    /// Whether a load of the list is running.
    bool Loading() const;
    /// Lets events through until the load in progress has put its rows into the list.
    void WaitForLoad();
    /// Stops the load in progress; the rows read so far still go into the list.
    void CancelLoad();

    // Menu handlers.
    void mnuChooseClick();
    void mnuAppendClick();
    void mnuChooseRecClick();
    void mnuRescanDirsClick();
    void mnuUndoClick();
    void mnuMarkAllClick();
    void mnuMarkNoneClick();
    void mnuMarkInvertClick();
    void mnuMarkSelClick();
    void mnuMarkSelectedOnlyClick();
    void mnuMarkCorrectClick();
    void mnuMDisIDClick();
    void mnuRemoveFromListClick();
    void mnuShowDirsClick();
    void mnuCloseDirClick();
    void mnuPreferencesClick();
    void mnuHelpRuClick();
    void mnuAboutClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildLayout();
    void BuildMenu();
    void ProbeMapViewer();
    void FormClose();

    // The window as a desktop program (MainWindowDesktop.cpp): icon, keyboard access to the menus, the
    // status bar, the empty-list hint, dropped folders, the title, the remembered place and the close
    // during a copy.
    void SetUpDesktop();
    void RestoreWindowState();
    void SaveWindowState();
    /// Keeps the window whole on its screen, whatever size was asked for and whatever the scale.
    void FitOnScreen(QRect wanted);
    void UpdateTitle();
    /// Selects the rows a check points at (one flag per row), bringing them into view, and offers to mark
    /// exactly those.
    void PointAtRows(const std::vector<bool>& rows);
    /// Opens a dropped folder, asking about its subfolders when the settings say so, or the folder of
    /// dropped map files, which are selected once it is loaded.
    void OpenDropped(const TDropped& dropped);
    void SelectDroppedMaps();
    /// Directory > Recent, from vlm.ini.
    void SetUpRecent();
    void FillRecentMenu();
    /// The standard keys of the commands, Tab out of the list, F10 and Alt to the menu bar.
    void SetUpKeys();
    /// The filter bar, Find and Select all, and the Mark menu's line that says which rows it acts on.
    void SetUpFilter();
    /// Asks before closing while a copy runs and stops the copy; false keeps the window open.
    bool ConfirmClose();

    /// Runs a command; an error that ends it goes to the error box.
    void RunCommand(const std::function<void()>& command);
    /// A Directory command: asks for the folder, then starts its load.
    void RunDirectoryCommand(TListLoad::TKind kind);
    /// Starts a load of the list in the background, the list and the menus locked until it is in; with
    /// changesList the list counts as another one afterwards (ListChanged), as after a Directory command.
    void StartLoad(TListLoad load, bool changesList);
    /// Puts the rows of the finished load into the list and unlocks the window.
    void LoadFinished();
    /// A command that rebuilds the list (load, removal).
    void RunListCommand(const std::function<void()>& command);
    /// A command that changes marks only.
    void RunMarkCommand(const std::function<void()>& command);

    std::unique_ptr<TWindowHost> host_;
    // Declared after Rows, so that its worker, which reads the rows, is stopped before they go.
    std::unique_ptr<TListLoader> loader_;
    bool loadChangesList_ = false;
    bool oziApiInstalled_ = false;
    bool closed_ = false;
    bool stoppingCopies_ = false; // a close is waiting for the copies to stop
    /// The panel column's width when it shows: the remembered one, or the designed 280 pixels.
    int taskPanelsWidth_ = 280;
    QMenu* recentMenu_ = nullptr;
    QStringList selectAfterLoad_; // map files dropped, to select once their folder is loaded
};

} // namespace velmora
