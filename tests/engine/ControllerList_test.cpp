#include "engine/progress/ControllerList.h"
#include "engine/progress/PanelState.h"
#include "engine/tasks/TaskChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tolva;

namespace {

// A panel as the list sees it, with a journal of what the list did to it.
struct TestPanel : TListedPanel {
    TestPanel(int32_t id, int height, int state, std::vector<std::string>& journal)
        : id(id), height(height), state(state), journal(journal) {}
    ~TestPanel() override { journal.push_back("destroy " + std::to_string(id)); }

    int GetState() const override { return state; }
    int32_t GetTaskId() const override { return id; }
    void Start() override {
        journal.push_back("start " + std::to_string(id));
        state = psRunning;
        if (onStart)
            onStart();
    }
    int Height() const override { return height; }
    void SetTop(int t) override { top = t; }
    void ScrollIntoView() override { journal.push_back("scroll " + std::to_string(id)); }

    int32_t id;
    int height;
    int state;
    int top = -1;
    std::vector<std::string>& journal;
    std::function<void()> onStart;
};

class ControllerListTest : public ::testing::Test {
protected:
    TestPanel* Add(int32_t id, int height = 10, int state = psWaiting) {
        auto p = std::make_unique<TestPanel>(id, height, state, journal);
        TestPanel* raw = p.get();
        list.Add(std::move(p));
        return raw;
    }
    std::vector<std::string> journal;
    TControllerList list;
};

} // namespace

TEST_F(ControllerListTest, AddStacksPanelsAndRemembersTheLastTaskId) {
    EXPECT_EQ(list.LastTaskId(), -1);
    auto* a = Add(5, 30);
    auto* b = Add(6, 50);
    auto* c = Add(2, 20);
    EXPECT_EQ(a->top, 0);
    EXPECT_EQ(b->top, 30);
    EXPECT_EQ(c->top, 80);
    EXPECT_EQ(list.NextTop(), 100);
    EXPECT_EQ(list.LastTaskId(), 2); // the panel added last, not the highest
}

TEST_F(ControllerListTest, StartTaskStartsOnlyWhenNoOtherPanelIsBusy) {
    struct Case {
        const char* name;
        int otherState;
        bool starts;
    };
    const Case cases[] = {
        {"other waiting", psWaiting, true},    {"other finished", psFinished, true},
        {"other running", psRunning, false},   {"other terminating", psTerminating, false},
        {"other flushing", psFlushing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> j;
        TControllerList l;
        l.Add(std::make_unique<TestPanel>(0, 10, c.otherState, j));
        auto target = std::make_unique<TestPanel>(1, 10, psWaiting, j);
        TestPanel* t = target.get();
        l.Add(std::move(target));
        EXPECT_EQ(l.StartTask(1), c.starts ? 1 : -1);
        EXPECT_EQ(t->state, c.starts ? psRunning : psWaiting);
        EXPECT_EQ(j,
                  c.starts ? (std::vector<std::string>{"start 1", "scroll 1"}) : std::vector<std::string>{});
    }
}

TEST_F(ControllerListTest, StartTaskNeedsAWaitingPanelWithThatId) {
    EXPECT_EQ(list.StartTask(0), -1); // empty list
    Add(0, 10, psFinished);
    Add(1);
    EXPECT_EQ(list.StartTask(0), -1); // already finished
    EXPECT_EQ(list.StartTask(7), -1); // no such task
    EXPECT_TRUE(journal.empty());
    // Two panels with one id: the first waiting one in list order starts.
    Add(3);
    auto* second = Add(3);
    EXPECT_EQ(list.StartTask(3), 2);
    EXPECT_EQ(second->state, psWaiting);
}

TEST_F(ControllerListTest, StartNextStartsTheFollowingIdWhateverTheStates) {
    Add(0, 10, psRunning);
    auto* next = Add(1, 10, psWaiting);
    EXPECT_EQ(list.StartNext(0), 1);
    EXPECT_EQ(next->state, psRunning);
    EXPECT_EQ(list.StartNext(1), -1);
    // Nothing is scrolled by StartNext.
    EXPECT_EQ(journal, (std::vector<std::string>{"start 1"}));
}

TEST_F(ControllerListTest, RemoveRestacksAndRaisesOnEmptyOnceForTheLastPanel) {
    int empties = 0;
    list.OnEmpty = [&](TControllerList&) { ++empties; };
    list.Remove(3); // empty list: nothing at all
    EXPECT_EQ(empties, 0);

    auto* a = Add(0, 30);
    Add(1, 50);
    auto* c = Add(2, 20);
    list.Remove(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"destroy 1"}));
    EXPECT_EQ(a->top, 0);
    EXPECT_EQ(c->top, 30);
    EXPECT_EQ(list.NextTop(), 50);
    EXPECT_EQ(list.LastTaskId(), 2);

    // An unknown id deletes nothing but still re-stacks.
    c->top = 999;
    list.Remove(42);
    EXPECT_EQ(c->top, 30);
    EXPECT_EQ(list.Count(), 2);

    list.Remove(0);
    EXPECT_EQ(empties, 0);
    list.Remove(2);
    EXPECT_EQ(empties, 1);
    EXPECT_EQ(list.NextTop(), 0);
    EXPECT_EQ(list.LastTaskId(), 2); // never lowered by Remove
    list.Remove(2);
    EXPECT_EQ(empties, 1);
}

TEST_F(ControllerListTest, EventsUnderTheLockMayCallIntoTheListAgain) {
    // OnEmpty adds a new panel at once; a panel's Start removes its own task's predecessor.
    list.OnEmpty = [&](TControllerList& l) { l.Add(std::make_unique<TestPanel>(9, 15, psWaiting, journal)); };
    Add(0, 10, psFinished);
    auto* b = Add(1, 10);
    b->onStart = [&] { list.Remove(0); };
    EXPECT_EQ(list.StartTask(1), 1);
    EXPECT_EQ(b->top, 0);

    // A panel whose Start removes the panel itself is not touched afterwards.
    auto* c = Add(2, 10);
    c->onStart = [&] { list.Remove(2); };
    journal.clear();
    b->state = psFinished;
    EXPECT_EQ(list.StartTask(2), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"start 2", "destroy 2"}));

    list.Remove(1);
    EXPECT_EQ(list.Count(), 1); // OnEmpty's new panel
    EXPECT_EQ(list.LastTaskId(), 9);
    EXPECT_EQ(list.NextTop(), 15);
}

TEST(ControllerList, DestroyingTheListDestroysEveryPanel) {
    std::vector<std::string> journal;
    {
        TControllerList l;
        l.Add(std::make_unique<TestPanel>(0, 10, psRunning, journal));
        l.Add(std::make_unique<TestPanel>(1, 10, psWaiting, journal));
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"destroy 1", "destroy 0"}));
}

// A panel removed while it waited never ends by itself: the chain passes over it, so that the
// panels after it still start.
TEST_F(ControllerListTest, TheChainPassesOverPanelsRemovedWhileWaiting) {
    TTaskChain chain(list);
    Add(0);
    Add(1);
    Add(2);
    Add(3);
    list.StartTask(0);
    chain.RemovedWhileWaiting(1);
    chain.RemovedWhileWaiting(2);
    list.Remove(1);
    list.Remove(2);
    journal.clear();
    chain.StartAfter(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"start 3"}));

    // An owner that handles the passed-over panel itself decides how to go on.
    Add(4);
    Add(5);
    std::vector<std::pair<int32_t, int>> passed;
    chain.OnPassedOver = [&](int32_t id, int tag) {
        passed.emplace_back(id, tag);
        chain.StartAfter(id);
    };
    chain.RemovedWhileWaiting(4, 9);
    list.Remove(4);
    journal.clear();
    chain.StartAfter(3);
    EXPECT_EQ(passed, (std::vector<std::pair<int32_t, int>>{{4, 9}}));
    EXPECT_EQ(journal, (std::vector<std::string>{"start 5"}));
}
