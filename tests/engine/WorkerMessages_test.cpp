#include "engine/progress/WorkerMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tolva;

TEST(WorkerMessages, ErrorTextsAndParameterPacking) {
    EXPECT_EQ(WorkerErrorText(1), "Could not open file for reading.");
    EXPECT_EQ(WorkerErrorText(2), "Writen bytes count is not equal expected.");
    EXPECT_EQ(WorkerErrorText(6), "Could not create directory.");
    EXPECT_EQ(WorkerErrorText(0), "");
    EXPECT_EQ(WorkerErrorText(7), "Copy differs from its source.");
    EXPECT_EQ(WorkerErrorText(8), "");

    auto m = BytesWrittenMessage(0x1'2345'6789LL);
    EXPECT_EQ(m.WParam, 0x23456789u);
    EXPECT_EQ(m.LParam, 1u);
    EXPECT_EQ(JoinCount(m.WParam, m.LParam), 0x1'2345'6789LL);

    // Only the low 16 bits of a TaskId travel; the high word tells reader from writer.
    EXPECT_EQ(ThreadWord(65536, false), 0u);
    EXPECT_EQ(ThreadWord(65537, true), 0x10001u);
}

TEST(WorkerMessages, PostedAndSentMessagesArriveInOrderAndSendWaitsForTheHandler) {
    std::vector<uint32_t> seen;
    std::atomic<bool> handledSend{false};
    TMessagePort port([&](const TWorkerMessage& m) {
        seen.push_back(m.LParam);
        if (m.Msg == TM_READER_DONE)
            handledSend = true;
    });
    std::atomic<bool> sendReturned{false};
    std::thread worker([&] {
        for (uint32_t i = 0; i < 100; ++i)
            port.Post({TM_FILE_DONE, 0, i});
        port.Send({TM_READER_DONE, 0, 100});
        // The handler has run before Send returns.
        EXPECT_TRUE(handledSend.load());
        sendReturned = true;
    });
    while (!sendReturned) {
        if (port.WaitForMessage(50))
            port.Dispatch();
    }
    worker.join();
    ASSERT_EQ(seen.size(), 101u);
    for (uint32_t i = 0; i <= 100; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(WorkerMessages, AWorkerWhosePanelIsGoneCarriesOn) {
    int handled = 0;
    TMessagePort port([&](const TWorkerMessage&) { ++handled; });
    std::thread worker([&] { port.Send({TM_WORKER_STOPPED, 0, 0}); });
    // Let the worker block in Send, then take the panel away without dispatching.
    while (!port.WaitForMessage(10)) {
    }
    port.Close();
    worker.join();
    port.Post({TM_FILE_DONE, 0, 1});
    port.Send({TM_WORKER_STOPPED, 0, 0});
    EXPECT_EQ(port.Dispatch(), 0);
    EXPECT_EQ(handled, 0);
}
