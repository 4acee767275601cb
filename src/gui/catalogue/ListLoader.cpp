#include "gui/catalogue/ListLoader.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

// Often enough to look alive, seldom enough to cost nothing next to the reading.
constexpr int ProgressIntervalMs = 100;

} // namespace

TListLoader::TListLoader(QStatusBar* bar) : timer_(new QTimer(this)) {
    panel_ = new QWidget(bar);
    panel_->setObjectName("pnlLoad");
    auto* layout = new QHBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(panel_);
    label_->setObjectName("lblLoad");
    bar_ = new QProgressBar(panel_);
    bar_->setObjectName("pbLoad");
    bar_->setMaximumWidth(200);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(tr("Cancel"), panel_);
    cancel_->setObjectName("btnCancelLoad");
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_);
    bar->addPermanentWidget(panel_);
    panel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &TListLoader::Cancel);
    timer_->setInterval(ProgressIntervalMs);
    connect(timer_, &QTimer::timeout, this, &TListLoader::ShowProgress);
}

TListLoader::~TListLoader() {
    if (progress_)
        progress_->Cancel = true;
    if (worker_.joinable())
        worker_.join();
}

void TListLoader::Start(TListLoad load, const TMapRows& rows) {
    load_ = std::make_unique<TListLoad>(std::move(load));
    progress_ = std::make_unique<TLoadProgress>();
    clock_.start();
    cancel_->setEnabled(true);
    ShowProgress();
    panel_->show();
    timer_->start();
    worker_ = std::thread([this, &rows] {
        load_->Read(rows, *progress_);
        QMetaObject::invokeMethod(this, &TListLoader::WorkerDone, Qt::QueuedConnection);
    });
}

void TListLoader::Cancel() {
    if (!progress_)
        return;
    progress_->Cancel = true;
    cancel_->setEnabled(false);
}

void TListLoader::Wait() {
    if (!Running())
        return;
    QEventLoop loop;
    connect(this, &TListLoader::Finished, &loop, &QEventLoop::quit);
    loop.exec();
}

TListLoad TListLoader::TakeLoad() {
    TListLoad load = std::move(*load_);
    load_.reset();
    return load;
}

void TListLoader::WorkerDone() {
    worker_.join();
    timer_->stop();
    panel_->hide();
    emit Finished();
    // A handler that did not take the load leaves nothing behind for the next one.
    load_.reset();
}

void TListLoader::ShowProgress() {
    const auto found = progress_->Found.load();
    const auto read = progress_->Read.load();
    const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
    const auto rate = seconds > 0 ? static_cast<long long>(static_cast<double>(read) / seconds) : 0LL;
    label_->setText(tr("Loading: %1 found, %2 read, %3 maps/s").arg(found).arg(read).arg(rate));
    // The number of files is known only once the folders are listed; until reading starts the bar just moves.
    bar_->setRange(
        0, read == 0 ? 0 : static_cast<int>(std::min<std::size_t>(found, std::numeric_limits<int>::max())));
    bar_->setValue(static_cast<int>(std::min<std::size_t>(read, std::numeric_limits<int>::max())));
}

} // namespace velmora
