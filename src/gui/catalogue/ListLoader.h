#pragma once

// A load of the map list off the main thread. The folders are listed and the files read on a worker; only
// the end, putting the rows into the list and writing the log, runs on the main thread. While it runs the
// status bar shows how far it got (files found, files read, rate) with a Cancel that keeps what was read.

#include "operations/MapListLoad.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QWidget;

namespace velmora {

class TListLoader : public QObject {
    Q_OBJECT
public:
    /// The progress shows in bar, hidden while no load runs.
    explicit TListLoader(QStatusBar* bar);
    /// Cancels a load still running and waits for its worker.
    ~TListLoader() override;

    /// Starts reading the load; rows are only read, and must not change until Finished.
    void Start(TListLoad load, const TMapRows& rows);
    bool Running() const { return load_ != nullptr; }
    /// Asks the worker to stop; Finished still comes, with what was read so far.
    void Cancel();
    /// Runs the event loop until the load in progress has finished (returns at once when none runs).
    void Wait();

    /// The load that finished, read and ready for TListLoad::Apply; only in the handler of Finished.
    TListLoad TakeLoad();

signals:
    /// The worker is done; the load waits to be taken and applied.
    void Finished();

private:
    void ShowProgress();
    void WorkerDone();

    std::unique_ptr<TListLoad> load_;
    std::unique_ptr<TLoadProgress> progress_;
    std::thread worker_;
    QTimer* timer_;
    QElapsedTimer clock_;
    QWidget* panel_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace velmora
