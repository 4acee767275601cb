#include "gui/catalogue/WindowHost.h"

#include "gui/text/DisplayText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace velmora {

TWindowHost::TWindowHost(QPlainTextEdit* log, QWidget* dialogParent)
    : appender_(std::make_unique<QObject>()), log_(log), parent_(dialogParent) {}

void TWindowHost::Log(const std::string& line) {
    if (!pending_.empty())
        pending_.push_back(DisplayText(line));
    else if (log_)
        log_->appendPlainText(DisplayText(line));
    if (EchoToStdout) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void TWindowHost::LogLines(const std::vector<std::string>& lines) {
    constexpr std::size_t LinesPerAppend = 2000;
    const bool idle = pending_.empty(); // otherwise the appends to come are under way already
    for (std::size_t start = 0; log_ && start < lines.size(); start += LinesPerAppend) {
        const std::size_t end = std::min(lines.size(), start + LinesPerAppend);
        QString block = DisplayText(lines[start]);
        for (std::size_t i = start + 1; i < end; ++i) {
            block += QLatin1Char('\n');
            block += DisplayText(lines[i]);
        }
        if (idle && start == 0)
            log_->appendPlainText(block);
        else
            pending_.push_back(std::move(block));
    }
    if (idle)
        AppendLater();
    if (EchoToStdout) {
        for (const auto& line : lines) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    }
}

void TWindowHost::AppendLater() {
    if (!pending_.empty())
        QTimer::singleShot(0, appender_.get(), [this] { AppendNext(); });
}

void TWindowHost::AppendNext() {
    if (pending_.empty())
        return;
    if (log_)
        log_->appendPlainText(pending_.front());
    pending_.pop_front();
    AppendLater();
}

void TWindowHost::FlushLog() {
    for (; !pending_.empty(); pending_.pop_front()) {
        if (log_)
            log_->appendPlainText(pending_.front());
    }
}

bool TWindowHost::AskYesNo(const std::string& text) {
    return QMessageBox::warning(parent_, QApplication::applicationDisplayName(), DisplayText(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> TWindowHost::ChooseFolder(const std::string& caption,
                                                     const std::string& startDir) {
    QString dir = QFileDialog::getExistingDirectory(
        parent_, DisplayText(caption), QFile::decodeName(startDir.c_str()), QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return std::nullopt;
    return FileSystemBytes(dir);
}

void TWindowHost::Failed(const std::string&, const std::string&) {
    if (batch_)
        batch_->Failed();
}

bool TWindowHost::ConfirmBatch(const std::string& text, bool& dontAskAgain) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), DisplayText(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setObjectName(QStringLiteral("BatchQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    auto* check = new QCheckBox(QStringLiteral("do not ask again for this command"), &box);
    check->setObjectName(QStringLiteral("chkDontAskAgain"));
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    dontAskAgain = check->isChecked();
    return yes;
}

void TWindowHost::BeginBatch(const std::string& command) {
    batch_ = std::make_unique<TCommandBatch>(command, true);
}

void TWindowHost::EndBatch(int marked, bool summary) {
    if (!batch_)
        return;
    // Ended before anything else can log: the summary closes the command's lines.
    std::unique_ptr<TCommandBatch> batch = std::move(batch_);
    batch->End(*this, marked, summary);
}

void TWindowHost::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, QApplication::applicationDisplayName(), DisplayText(text));
}

bool TWindowHost::KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) {
    (void)waitedMs;
    if (!wait_) {
        wait_ = std::make_unique<QProgressDialog>(parent_);
        wait_->setObjectName(QStringLiteral("FolderWait"));
        wait_->setWindowTitle(QApplication::applicationDisplayName());
        wait_->setLabelText(
            DisplayText(dir + " - another run is changing this folder, waiting; held by " + holder));
        wait_->setCancelButtonText(QStringLiteral("Cancel"));
        wait_->setRange(0, 0); // no end known: a busy bar
        wait_->setMinimumDuration(0);
        wait_->setWindowModality(Qt::WindowModal);
        wait_->show();
    }
    QApplication::processEvents();
    return !wait_->wasCanceled();
}

void TWindowHost::WaitOver() {
    wait_.reset();
}

} // namespace velmora
