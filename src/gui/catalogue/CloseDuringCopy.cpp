#include "gui/catalogue/CloseDuringCopy.h"

#include "gui/catalogue/CopyHandOff.h"
#include "gui/panels/Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace velmora {
namespace {

std::vector<tolva::TController*> PanelsIn(const tolva::TControllerList& list, int state) {
    std::vector<tolva::TController*> panels;
    for (int i = 0; i < list.Count(); ++i)
        if (auto* panel = dynamic_cast<tolva::TController*>(list.Panel(i));
            panel && panel->GetState() == state)
            panels.push_back(panel);
    return panels;
}

} // namespace

bool CopyInProgress(const TCopyHandOff& handOff) {
    for (int i = 0; i < handOff.ControllerList.Count(); ++i)
        if (handOff.ControllerList.Panel(i)->GetState() != tolva::psFinished)
            return true;
    for (const auto& copy : handOff.VLMTasks)
        if (!copy.MapList.empty())
            return true;
    return false;
}

bool CancelCopies(TCopyHandOff& handOff, std::chrono::milliseconds patience) {
    // Waiting panels go first: a running task that ends starts the next one.
    for (tolva::TController* panel : PanelsIn(handOff.ControllerList, tolva::psWaiting))
        panel->Logic().ButtonClick();
    for (tolva::TController* panel : PanelsIn(handOff.ControllerList, tolva::psRunning))
        panel->Logic().ButtonClick();
    QElapsedTimer clock;
    clock.start();
    while (CopyInProgress(handOff)) {
        if (clock.elapsed() > patience.count())
            return false;
        // A task that was waiting when the others stopped may have been started meanwhile.
        for (tolva::TController* panel : PanelsIn(handOff.ControllerList, tolva::psRunning))
            panel->Logic().ButtonClick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace velmora
