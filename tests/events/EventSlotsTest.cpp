/*
 * Checks the two macro lists that tie event roots to callback slots, partly while compiling and
 * partly at run time. The slot list is expanded into a table, into a struct of callbacks and into
 * number checks; the root list into a second table and into static assertions that match event
 * classes with those callbacks. The run-time tests then compare the tables with each other and
 * with numbers written out by hand. A changed row therefore shows up either as a failed build or
 * as a failed test.
 */
#include "protocol/events/EventSlots.h"
#include "protocol/events/EventParams.h"
#include "protocol/events/Events.h"

#include <boost/function.hpp>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The enumerators are spelled as in the slot list's last column, because that one token is used
// both as a value in kSlots and as the ending of a QUORVAN_SIGNATURE_ macro.
enum Passing
{
    Ref,
    Ptr,
    None
};

struct SlotRow
{
    int slot;
    Passing passing;
};

// Takes the number from the enum and not from the list's number column; NamesKeepTheirNumbers
// compares the two.
#define QUORVAN_SLOT_ROW(Name, number, Params, passing) {int(EventSlot::Name), passing},
const SlotRow kSlots[] = {QUORVAN_EVENT_SLOTS(QUORVAN_SLOT_ROW)};
#undef QUORVAN_SLOT_ROW

// Spelled as in the root list's handler column, where the same token also selects a QUORVAN_CHECK_
// macro. A new handler needs an enumerator here and a check macro below, or the file doesn't
// compile.
enum Handler
{
    Generic,
    WithName,
    WithoutParams,
    ChatMessage,
    ChatHistory,
    AbList
};

struct RootRow
{
    std::string root;
    // -1, the value of EventSlot::None, marks a root that feeds no slot.
    int slot;
    Handler handler;
    // May be null unless the handler is WithName.
    const char* boundName;
};

#define QUORVAN_ROOT_ROW(root, Slot, EventClass, handler, boundName) {root, int(EventSlot::Slot), handler, boundName},
const RootRow kRoots[] = {QUORVAN_EVENT_ROOTS(QUORVAN_ROOT_ROW)};
#undef QUORVAN_ROOT_ROW

// Every slot's callback type must be formable from the list: this is what the
// handler table is generated from.
#define QUORVAN_SIGNATURE_Ref(P) void(const P&)
// The pointer form matters to the receiver: a slot declared this way can't be called with a
// reference to the params, so the event's params() has to yield a pointer.
#define QUORVAN_SIGNATURE_Ptr(P) void(const P*)
#define QUORVAN_SIGNATURE_None(P) void()
// Pastes the passing token onto the signature macro's name, so a row marked Ptr with params P
// becomes a member of type boost::function<void(const P*)>.
#define QUORVAN_SLOT_MEMBER(Name, number, Params, passing)                                                             \
    boost::function<QUORVAN_SIGNATURE_##passing(Params)> slot##Name;
// One callback member for each row of the slot list. The static checks need just the members'
// types; an instance is made once, to show that a callback starts out empty.
struct AllSlots
{
    QUORVAN_EVENT_SLOTS(QUORVAN_SLOT_MEMBER)
};
#undef QUORVAN_SLOT_MEMBER

// Each built event class hands its slot exactly what the slot takes; the
// handler generated from the root list relies on it.
template <typename Event, typename Slot, bool withName> constexpr bool deliversToSlot()
{
    static_assert(std::is_base_of_v<EventParser, Event>);
    // WithName events must be constructible from a string, and the others without arguments, since
    // the handler kind decides how an event object is made.
    static_assert(withName ? std::is_constructible_v<Event, std::string> : std::is_default_constructible_v<Event>);
    using Delivered = decltype(std::declval<const Event&>().params());
    // Delivered is the exact type that params() returns on a const event, reference or pointer
    // included. A Ref slot thus rejects an event that returns a pointer, and a Ptr slot one that
    // returns a reference.
    static_assert(std::is_invocable_v<Slot, Delivered>);
    return true;
}
#define QUORVAN_CHECK_Generic(Event, Slot)                                                                             \
    static_assert(deliversToSlot<Event, decltype(AllSlots::slot##Slot), false>());
#define QUORVAN_CHECK_WithName(Event, Slot)                                                                            \
    static_assert(deliversToSlot<Event, decltype(AllSlots::slot##Slot), true>());
// Nothing is delivered to such a slot, so there is no params() type to compare.
#define QUORVAN_CHECK_WithoutParams(Event, Slot)
#define QUORVAN_CHECK_ChatMessage(Event, Slot)                                                                         \
    static_assert(deliversToSlot<Event, decltype(AllSlots::slot##Slot), false>());
#define QUORVAN_CHECK_ChatHistory(Event, Slot)                                                                         \
    static_assert(deliversToSlot<Event, decltype(AllSlots::slot##Slot), false>());
// Expands to nothing, so these rows place no demand on their event class or slot type.
#define QUORVAN_CHECK_AbList(Event, Slot)
// The handler token picks the check; the root text and the bound name play no part in it.
#define QUORVAN_CHECK_ROOT(root, Slot, Event, handler, boundName) QUORVAN_CHECK_##handler(Event, Slot)
QUORVAN_EVENT_ROOTS(QUORVAN_CHECK_ROOT)

} // namespace

TEST(EventSlots, SlotsRunFromZeroTo133InOrder)
{
    ASSERT_EQ(std::size(kSlots), size_t(QUORVAN_EVENT_SLOT_COUNT));
    for (size_t i = 0; i < std::size(kSlots); ++i) {
        // Row i holding slot i is what lets the root test below use a slot number directly as an
        // index into kSlots.
        EXPECT_EQ(kSlots[i].slot, int(i));
    }
    AllSlots slots;
    EXPECT_TRUE(slots.slotDelivered.empty());
}

TEST(EventSlots, PointerAndArgumentlessSlotsAreTheTablesOnes)
{
    std::vector<int> pointers, argumentless;
    for (const SlotRow& row : kSlots) {
        if (row.passing == Ptr) {
            pointers.push_back(row.slot);
        } else if (row.passing == None) {
            argumentless.push_back(row.slot);
        }
    }
    // The vectors are filled in table order, so this compares both membership and order. Changing
    // how a slot passes its params means changing these lists too.
    EXPECT_EQ(pointers, (std::vector<int>{41, 42, 76, 77, 78, 79, 82, 83}));
    EXPECT_EQ(argumentless, (std::vector<int>{7, 57, 58, 59, 61, 62, 73, 114, 116, 119}));
}

TEST(EventSlots, RootsAreDistinctAndMatchTheirSlots)
{
    ASSERT_EQ(std::size(kRoots), size_t(QUORVAN_EVENT_ROOT_COUNT));
    std::set<std::string> names;
    std::multiset<int> slotsUsed;
    for (const RootRow& row : kRoots) {
        // insert() reports false for a name already present, so a duplicate root fails with that
        // root's name.
        EXPECT_TRUE(names.insert(row.root).second) << row.root;
        slotsUsed.insert(row.slot);
        // Both bounds are fatal assertions because the row's slot is used as an index right after;
        // -1 passes here and is skipped there.
        ASSERT_GE(row.slot, -1);
        ASSERT_LT(row.slot, QUORVAN_EVENT_SLOT_COUNT);
        if (row.slot >= 0) {
            // A root without params has a slot without arguments, and back.
            EXPECT_EQ(row.handler == WithoutParams, kSlots[row.slot].passing == None) << row.root;
        }
        if (row.handler == WithName) {
            EXPECT_NE(row.boundName, nullptr) << row.root;
        }
    }
    // Two slots are shared by several roots, three have no root, and the remaining 129 of the 134
    // have exactly one. That makes 129 + 2 + 7 = 138 roots with a slot; the others carry -1.
    EXPECT_EQ(slotsUsed.count(18), 2u);
    EXPECT_EQ(slotsUsed.count(122), 7u);
    for (int unfed : {7, 24, 73}) {
        EXPECT_EQ(slotsUsed.count(unfed), 0u) << unfed;
    }
    for (int slot = 0; slot < QUORVAN_EVENT_SLOT_COUNT; ++slot) {
        if (slot != 7 && slot != 24 && slot != 73 && slot != 18 && slot != 122) {
            EXPECT_EQ(slotsUsed.count(slot), 1u) << slot;
        }
    }
    // Case and spelling are protocol: no suffix where the server sends none.
    for (const char* root : {"callParkInfo", "AssignDeviceInfo", "VELKGroupsListChangedEvent", "HeldEvent", "HoldEvent",
                             "RetrieveEvent", "MailboxNodeChanged", "ablist"}) {
        EXPECT_EQ(names.count(root), 1u) << root;
    }
    EXPECT_EQ(names.count("AssignDeviceInfoEvent"), 0u);
}

// Callers write the name; a row moved or renamed must not silently hand a
// caller another slot's events.
TEST(EventSlots, NamesKeepTheirNumbers)
{
    // Written by hand and not generated, so that renumbering the list can't change the expectation
    // along with the value.
    const std::pair<EventSlot, int> named[] = {{EventSlot::Delivered, 0},
                                               {EventSlot::ConnectionCleared, 1},
                                               {EventSlot::Established, 2},
                                               {EventSlot::NeverFed7, 7},
                                               {EventSlot::Held, 10},
                                               {EventSlot::Hold, 11},
                                               {EventSlot::CadTemplate, 15},
                                               {EventSlot::CadValueList, 16},
                                               {EventSlot::Presence, 17},
                                               {EventSlot::ChatMessage, 18},
                                               {EventSlot::ChatHistory, 19},
                                               {EventSlot::NetworkError, 24},
                                               {EventSlot::CstaErrorCode, 27},
                                               {EventSlot::AgentLoginChange, 51},
                                               {EventSlot::AgentAdd, 53},
                                               {EventSlot::AgentDelete, 55},
                                               {EventSlot::UploadAllLog, 59},
                                               {EventSlot::CallLogInfo, 60},
                                               {EventSlot::NeverFed73, 73},
                                               {EventSlot::AgentStatus, 122},
                                               {EventSlot::QueueMonitorGroupSessionsUpdate, 133},
                                               {EventSlot::None, -1}};
    for (const auto& [slot, number] : named) {
        EXPECT_EQ(int(slot), number);
    }
    // Every row's name is its row's number, and the names are distinct.
    std::set<int> numbers;
// Expanded inside the test body, so it can use the local set. #Name puts the row's name into the
// failure message.
#define QUORVAN_NAME_NUMBER(Name, number, Params, passing)                                                             \
    EXPECT_EQ(int(EventSlot::Name), number) << #Name;                                                                  \
    EXPECT_TRUE(numbers.insert(int(EventSlot::Name)).second) << #Name;
    QUORVAN_EVENT_SLOTS(QUORVAN_NAME_NUMBER)
#undef QUORVAN_NAME_NUMBER
    EXPECT_EQ(numbers.size(), size_t(QUORVAN_EVENT_SLOT_COUNT));
}
