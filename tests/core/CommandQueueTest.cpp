/*
 * Pins down the order in which CommandQueue hands out items and what becomes of those it discards.
 * Push passes an item to the queue and Pop passes it back, so the tests delete what they pop. An
 * item that is removed, dropped or cleared is disposed of by the queue: plain commands are
 * destroyed, while the requests here, which live on the stack, are completed by setting doneEvent
 * and an E_ABORT result. Tracked makes the first outcome visible through a counter, the request's
 * own fields the second.
 */
#include "core/CommandQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vjm {
namespace {

// Counts destructions so that tests can tell "destroyed" from "left alone".
struct Tracked : CommandItem {
    Tracked(std::uint32_t id, std::int32_t priority, int* destroyed)
        : CommandItem(id, priority), myDestroyed(destroyed) {}
    ~Tracked() override { ++*myDestroyed; }
    int* myDestroyed;
};

// Empties the queue in delivery order, stopping at the null that Pop returns for an empty queue.
// The caller then has to delete the items.
std::vector<CommandItem*> Drain(CommandQueue& queue) {
    std::vector<CommandItem*> items;
    while (CommandItem* item = queue.Pop()) items.push_back(item);
    return items;
}

TEST(CommandQueueTest, HigherPriorityFirstEqualPrioritiesInPushOrder) {
    CommandQueue queue;
    int destroyed = 0;
    const std::int32_t priorities[] = {20, 99, 20, 100, 99};
    std::vector<Tracked*> pushed;
    for (std::int32_t priority : priorities) {
        pushed.push_back(new Tracked(1, priority, &destroyed));
        ASSERT_EQ(queue.Push(pushed.back()), S_OK);
    }
    // Indexes into the push order: 100 is at 3, the two 99s at 1 and 4, the two 20s at 0 and 2.
    // Comparing pointers is what tells items of equal priority apart, as they share the id 1.
    const std::vector<CommandItem*> expected = {pushed[3], pushed[1], pushed[4], pushed[0],
                                                pushed[2]};
    const std::vector<CommandItem*> order = Drain(queue);
    EXPECT_EQ(order, expected);
    for (CommandItem* item : order) delete item;
}

TEST(CommandQueueTest, PriorityHundredIsLastInFirstOut) {
    CommandQueue queue;
    int destroyed = 0;
    auto* first = new Tracked(1, kFrontPriority, &destroyed);
    auto* second = new Tracked(2, kFrontPriority, &destroyed);
    // Already queued when the two front items arrive, so they have to pass it as well as each
    // other.
    queue.Push(new Tracked(3, kPausePriority, &destroyed));
    queue.Push(first);
    queue.Push(second);
    EXPECT_EQ(queue.Pop(), second);
    EXPECT_EQ(queue.Pop(), first);
    delete first;
    delete second;
}

TEST(CommandQueueTest, RemoveByIdDestroysEveryMatch) {
    CommandQueue queue;
    int destroyed = 0;
    auto* kept = new Tracked(31, kCommandPriority, &destroyed);
    queue.Push(new Tracked(32, kCommandPriority, &destroyed));
    queue.Push(kept);
    queue.Push(new Tracked(32, kCommandPriority, &destroyed));
    // The matches lie on both sides of the kept item, so the search must go on after the first hit
    // and leave the rest of the queue intact.
    EXPECT_EQ(queue.RemoveById(32), 2u);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(queue.Pop(), kept);
    delete kept;
}

TEST(CommandQueueTest, RemoveByIdAndKeyMatchesOnlyFrameworkKeys) {
    CommandQueue queue;
    int destroyed = 0;
    queue.Push(new Tracked(31, kCommandPriority, &destroyed));
    auto* other = new SetCommand(9, 1);
    queue.Push(new SetCommand(8, 1));
    queue.Push(other);
    queue.Push(new SetCommand(8, 2));
    // A plain command has no key: neither 0 nor its own id matches, and it stays queued.
    EXPECT_EQ(queue.RemoveByIdAndKey(31, 0), 0u);
    EXPECT_EQ(queue.RemoveByIdAndKey(31, 31), 0u);
    EXPECT_EQ(destroyed, 0);
    // The key of a SetCommand is its property, whatever the value: 8 with value 1 and 8 with value
    // 2 both go, while property 9 stays.
    EXPECT_EQ(queue.RemoveByIdAndKey(kSetCommandId, 8), 2u);
    EXPECT_EQ(queue.Size(), 2u);
    delete queue.Pop();  // 31
    EXPECT_EQ(queue.Pop(), other);
    delete other;
}

TEST(CommandQueueTest, RemoveByIdAndKeyUsesRequestIdAsKey) {
    CommandQueue queue;
    GetRequest request(7);  // a Request's key is its requestId (20001), not the property
    queue.Push(&request);
    EXPECT_EQ(queue.RemoveByIdAndKey(kRequestCommandId, 7), 0u);
    EXPECT_EQ(queue.RemoveByIdAndKey(kRequestCommandId, kGetRequestId), 1u);
    // Removal has to release a caller waiting on the request, so it sets the event and leaves
    // E_ABORT as the result.
    EXPECT_TRUE(request.doneEvent.IsSet());
    EXPECT_EQ(request.result, E_ABORT);
}

TEST(CommandQueueTest, OverCapacityDropsTheBackAndCompletesADroppedRequest) {
    CommandQueue queue;
    int destroyed = 0;
    // Leaves exactly one free place, which the request below takes at the back of the queue.
    for (int i = 0; i < CommandQueue::kCapacity - 1; ++i)
        queue.Push(new Tracked(1, kCommandPriority, &destroyed));
    GetRequest request(2);
    // A new Request already holds E_ABORT, so S_OK is put in first; the E_ABORT checked further
    // down then has to come from the queue.
    request.result = S_OK;
    ASSERT_EQ(queue.Push(&request), S_OK);  // the 10000th fits
    EXPECT_FALSE(request.doneEvent.IsSet());

    // The 10001st (same priority, so it queues behind the request) is itself dropped.
    ASSERT_EQ(queue.Push(new Tracked(1, kCommandPriority, &destroyed)), S_OK);
    // Push answered S_OK although it destroyed the very item it was given, so a caller must not
    // use an item after pushing it.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(queue.Size(), static_cast<std::size_t>(CommandQueue::kCapacity));

    // A higher priority pushes the request (now at the back) out.
    auto* urgent = new Tracked(1, kPausePriority, &destroyed);
    ASSERT_EQ(queue.Push(urgent), S_OK);
    EXPECT_TRUE(request.doneEvent.IsSet());
    EXPECT_EQ(request.result, E_ABORT);
    EXPECT_EQ(queue.Pop(), urgent);
    delete urgent;
}

TEST(CommandQueueTest, RemoveOfAnUnqueuedRequest) {
    CommandQueue queue;
    Request request(5);
    // The request lives on the stack, so the queue must complete it without deleting it.
    request.deleteAfterUse = false;
    request.result = S_OK;
    EXPECT_EQ(queue.Remove(&request), 0u);  // empty queue: nothing at all
    EXPECT_FALSE(request.doneEvent.IsSet());
    EXPECT_EQ(request.result, S_OK);

    int destroyed = 0;
    queue.Push(new Tracked(1, kCommandPriority, &destroyed));
    EXPECT_EQ(queue.Remove(&request), 0u);  // non-empty: completed all the same
    EXPECT_TRUE(request.doneEvent.IsSet());
    EXPECT_EQ(request.result, E_ABORT);
}

TEST(CommandQueueTest, ClearDestroysOwnedAndCompletesRequests) {
    // The counter and the request are declared outside the block because the queue's destructor
    // still writes to both.
    int destroyed = 0;
    Request request(5);
    request.deleteAfterUse = false;
    {
        CommandQueue queue;
        queue.Push(new Tracked(1, kCommandPriority, &destroyed));
        queue.Push(&request);
        queue.Clear();
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(request.doneEvent.IsSet());
        EXPECT_EQ(queue.Pop(), nullptr);

        // Cleared again so that the check after the block proves that the destructor set the
        // event, not the earlier Clear.
        request.doneEvent.Reset();
        queue.Push(new Tracked(1, kCommandPriority, &destroyed));
        queue.Push(&request);
    }  // destruction disposes the same way
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(request.doneEvent.IsSet());
}

TEST(CommandQueueTest, PopReadyHoldsBackATimedCommandUntilDue) {
    CommandQueue queue;
    auto* timed = new TimedCommand(kCommandPriority, 1, 1000);
    queue.Push(timed);
    // Starts as true so that the false expected below shows that PopReady writes the flag for an
    // ordinary command too.
    bool pausing = true;
    EXPECT_EQ(queue.PopReady(1000, pausing), nullptr);  // due time not below the clock
    EXPECT_EQ(queue.PopReady(1001, pausing), timed);
    EXPECT_FALSE(pausing);
    delete timed;
    queue.Push(new PauseCommand());
    // A pause command has no due time, so it is handed out even at clock 0.
    CommandItem* pause = queue.PopReady(0, pausing);
    EXPECT_TRUE(pausing);
    delete pause;
}

TEST(CommandItemTest, DescribeCutsAndTerminates) {
    CommandItem command(31, 20);
    char buffer[10];
    // The filling makes a missing terminator show up: the ten bytes must end as nine characters
    // and a null, which cuts "Command 31" after the 3.
    std::memset(buffer, 'x', sizeof buffer);
    command.Describe(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Command 3");

    char full[64];
    Request request(20001);
    request.Describe(full, sizeof full);
    // -2147467260 is E_ABORT (0x80004004) printed as a signed number, the result a request holds
    // until something handles it.
    EXPECT_STREQ(full, "Request 20001 with priority 20. Result: -2147467260");
    PauseCommand().Describe(full, sizeof full);
    EXPECT_STREQ(full, "PauseCommand with priority 99");
    // A size of 1 has room for the terminator alone, so the text left from the previous call must
    // vanish.
    command.Describe(full, 1);
    EXPECT_STREQ(full, "");
}

TEST(CommandItemTest, CompareIsPriorityDifferenceWithoutOverflow) {
    // 99 minus INT32_MIN is 2147483747, more than 32 bits can hold with a sign; a plain
    // subtraction could turn negative and sort the lowest priority first.
    CommandItem high(1, 99), low(1, 20), extreme(1, INT32_MIN);
    EXPECT_EQ(high.Compare(nullptr), 1);
    EXPECT_EQ(high.Compare(&low), 79);
    EXPECT_LT(low.Compare(&high), 0);
    EXPECT_GT(high.Compare(&extreme), 0);
}

}  // namespace
}  // namespace vjm
