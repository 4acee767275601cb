#include "gui/catalogue/ProcessCommands.h"

#include "gui/catalogue/CopyHandOff.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/NameListDialog.h"
#include "gui/catalogue/ProgramSettings.h"
#include "gui/text/DisplayText.h"
#include "operations/FunctionalCopy.h"
#include "operations/NameOperations.h"
#include "operations/PlainCopies.h"
#include "operations/Resave.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <functional>

namespace velmora {
namespace {

// The shell's progress window over the multi-file copy: modal, with a Cancel button.
class TCopyProgressFollower : public IShellCopyFollower {
public:
    explicit TCopyProgressFollower(QWidget* parent) : parent_(parent) {}

    void Follow(TShellFileCopy& copy) override {
        QProgressDialog dialog(QStringLiteral("Copying..."), QStringLiteral("Cancel"), 0, 1000, parent_);
        dialog.setObjectName(QStringLiteral("CopyProgress"));
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setMinimumDuration(500);
        QObject::connect(&dialog, &QProgressDialog::canceled, [&copy] { copy.Cancel(); });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const auto p = copy.Progress();
            dialog.setLabelText(QStringLiteral("%1 of %2: %3")
                                    .arg(std::min(p.FilesDone + 1, p.FileCount))
                                    .arg(p.FileCount)
                                    .arg(DisplayText(p.Current)));
            if (p.BytesTotal > 0)
                dialog.setValue(static_cast<int>(p.BytesDone * 1000 / p.BytesTotal));
            if (copy.Finished())
                loop.quit();
        });
        poll.start(50);
        if (!copy.Finished())
            loop.exec();
        dialog.reset();
    }

private:
    QWidget* parent_;
};

class TWindowResave : public IResaveWindow {
public:
    explicit TWindowResave(TMainForm& form) : form_(form) {}
    void SetWaitTimer(bool enabled) override { enabled ? form_.tmrWait->start() : form_.tmrWait->stop(); }
    void SetPauseTimer(bool enabled) override { enabled ? form_.tmrPause->start() : form_.tmrPause->stop(); }
    void SelectRow(int index, bool selected) override {
        if (index >= form_.Model->rowCount())
            return;
        form_.lvMaps->selectionModel()->select(
            form_.Model->index(index, 0),
            (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                QItemSelectionModel::Rows);
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }

private:
    TMainForm& form_;
};

// The window's current host, looked up on every call: the host may be replaced after the commands are
// connected (tests answer the dialogs that way), and the resave keeps its host for the window's life.
class TCurrentHost : public ICommandHost {
public:
    explicit TCurrentHost(TMainForm& form) : form_(form) {}
    void Log(const std::string& line) override { form_.Host().Log(line); }
    bool AskYesNo(const std::string& text) override { return form_.Host().AskYesNo(text); }
    std::optional<std::string> ChooseFolder(const std::string& caption,
                                            const std::string& startDir) override {
        return form_.Host().ChooseFolder(caption, startDir);
    }

private:
    TMainForm& form_;
};

using TCommand = std::function<platform::Result<TListUpdate>()>;

// Runs a command; an error that ends it goes to the error box, and the list is refreshed as far as the
// command got. Only a panel that cannot be built throws.
void Run(TMainForm& form, const TCommand& command) {
    platform::Result<TListUpdate> update = TListUpdate::None;
    try {
        update = command();
    } catch (const std::exception& e) {
        update = platform::Error{0, {}, e.what()};
    }
    if (!update) {
        form.Model->RowsChanged();
        form.Host().ShowError(platform::Describe(update.error()));
        return;
    }
    if (update.value() != TListUpdate::ListReplaced) // a replacing command ran inside a reset of the model
        form.Model->RowsChanged();
}

// A command that may rebuild the list: the model is reset around it.
void RunReplacing(TMainForm& form, const TCommand& command) {
    Run(form, [&]() -> platform::Result<TListUpdate> {
        TMapListModel::ResetGuard reset(*form.Model);
        if (auto done = command(); !done)
            return done;
        return TListUpdate::ListReplaced;
    });
}

// The update of a command that gives none of its own, once it succeeded.
platform::Result<TListUpdate> Then(const platform::Result<void>& done, TListUpdate update) {
    if (!done)
        return done.error();
    return update;
}

void Connect(TMainForm& form, const char* name, std::function<void()> handler) {
    QAction* action = form.MenuItem(name);
    if (!action)
        return;
    action->setEnabled(true);
    // Every command here writes: each runs as a batch of the journal, asked about first.
    QObject::connect(action, &QAction::triggered, &form,
                     [&form, action, h = std::move(handler)] { form.RunWriteCommand(action, h); });
    // The submenu that holds it is usable as soon as one of its items is.
    for (QObject* p = action->parent(); p; p = p->parent())
        if (auto* menu = qobject_cast<QMenu*>(p))
            menu->menuAction()->setEnabled(true);
}

} // namespace

void ConnectProcessCommands(TMainForm& form) {
    TMainForm* f = &form;
    Connect(form, "mnuCopyAndGo", [f] {
        RunReplacing(*f, [f] { return CopyAndGo(f->Rows, f->DirsInUse, f->CurrentDir, f->Host()); });
    });
    Connect(form, "mnuCopyAndStay",
            [f] { Run(*f, [f] { return CopyAndStay(f->Rows, f->CurrentDir, f->Host()); }); });
    Connect(form, "mnuFlatCopyAndGo", [f] {
        RunReplacing(*f, [f] { return FlatCopyAndGo(f->Rows, f->DirsInUse, f->CurrentDir, f->Host()); });
    });
    Connect(form, "mnuFlatCopyAndStay",
            [f] { Run(*f, [f] { return FlatCopyAndStay(f->Rows, f->CurrentDir, f->Host()); }); });
    Connect(form, "mnuJustCopy", [f] {
        Run(*f, [f] { return Then(JustCopy(f->Rows, f->CurrentDir, f->Host()), TListUpdate::None); });
    });
    Connect(form, "mnuCopyToImagesAndGo", [f] {
        RunReplacing(
            *f, [f] { return CopyToImagesAndGo(f->Rows, f->DirsInUse, f->Host(), f->ProcessedFolders()); });
    });
    Connect(form, "mnuCopyToImagesAndStay", [f] {
        Run(*f, [f] {
            return Then(CopyToImagesAndStay(f->Rows, f->Host(), f->ProcessedFolders()), TListUpdate::None);
        });
    });
    // With the copy engine the pairs are queued as engine tasks; without it they go through the
    // platform's multi-file copy.
    Connect(form, "mnuCopyImages", [f] {
        Run(*f, [f] {
            const auto copied = CopyImages(
                f->Rows, f->Host(),
                [f](const TImageCopyPairs& pairs) -> platform::Result<void> {
                    if (f->CopyHandOff)
                        return f->CopyHandOff->QueueCopyTask(pairs);
                    TCopyProgressFollower follower(f);
                    if (auto done = CopyImagesByShell(f->Rows, pairs, f->Host(), &follower); !done)
                        return done.error();
                    return {};
                },
                f->ProcessedFolders());
            return Then(copied, TListUpdate::RowsReread);
        });
    });
    Connect(form, "mnuRemoveExt", [f] {
        Run(*f, [f] { return Then(RemoveExtFromMapName(f->Rows, f->Host()), TListUpdate::RowsReread); });
    });
    Connect(form, "mnuChangeName", [f] {
        Run(*f, [f] {
            static std::vector<mapfiles::TSingleMap>
                SingleMaps; // kept from one use of the command to the next
            TCustomListDialog dialog(f);
            return ChangeMapName(f->Rows, SingleMaps, dialog, f->Host());
        });
    });
    Connect(form, "mnuRenameWithMapName", [f] {
        Run(*f, [f] {
            std::vector<bool> selected;
            auto update = RenameWithMapName(f->Rows, selected, f->Host(), f->ProcessedFolders());
            if (!selected.empty())
                f->lvMaps->SetSelectedRows(selected);
            return update;
        });
    });

    // The resave lives as long as the window: its waits span many events.
    auto* window = new TWindowResave(form);
    auto* host = new TCurrentHost(form);
    auto* resave = new TResave(
        form.Rows, form.OziApi,
        {form.Settings.vlOziCommandTimeout, form.Settings.vlWaitForOzi, form.Settings.vlMaxFitPixels},
        *window, *host);
    QObject::connect(&form, &QObject::destroyed, [window, host, resave] {
        delete resave;
        delete host;
        delete window;
    });
    Connect(form, "mnuResaveInOzi", [f, resave] {
        Run(*f, [resave] { return Then(resave->mnuResaveInOziClick(), TListUpdate::RowsReread); });
    });
#ifdef VELMORA_HAVE_GEO
    // With the geography built in, the command computes the corners itself when the API library is missing.
    const bool resaveUsable = form.OziApiInstalled() || !form.OziApi.IsLoaded();
#else
    const bool resaveUsable = form.OziApiInstalled();
#endif
    if (!resaveUsable && form.MenuItem("mnuResaveInOzi"))
        form.MenuItem("mnuResaveInOzi")->setEnabled(false);
    QObject::connect(form.tmrWait, &QTimer::timeout, &form, [f, resave] {
        Run(*f, [resave]() -> platform::Result<TListUpdate> {
            resave->tmrWaitTimer();
            return TListUpdate::None;
        });
    });
    QObject::connect(form.tmrPause, &QTimer::timeout, &form, [f, resave] {
        Run(*f, [resave]() -> platform::Result<TListUpdate> {
            resave->tmrPauseTimer();
            return TListUpdate::RowsReread;
        });
    });
}

} // namespace velmora
