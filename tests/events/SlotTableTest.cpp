// The slots and roots of the handler table as the protocol defines them,
// written out here on their own: the row lists that the registration and the
// handler table are generated from must say the same, row for row, so that
// two slots of one type renumbered together, or a root moved to another
// slot, fail. (The every-root delivery test holds the registration to the
// row lists.)
#include "protocol/events/EventParams.h"
#include "protocol/events/EventSlots.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace {

// Stands for a callback that takes its params by const reference. The whole function type goes
// into typeid because typeid(const P&) alone would equal typeid(P), while a parameter inside a
// function type keeps its reference. So byRef<MailParams>() and pointerTo<MailParams>() compare
// unequal.
template <typename P> std::type_index byRef()
{
    return typeid(void(const P&));
}
// The same for a callback that takes a pointer. A slot switched from reference to pointer, with
// its params type unchanged, therefore fails the comparison.
template <typename P> std::type_index pointerTo()
{
    return typeid(void(const P*));
}
// A callback without parameters, used for events that are a bare signal, such as
// "CallLogUpToDateEvent".
std::type_index nothing()
{
    return typeid(void());
}
// Slots no root is bound to and nothing calls: any callback will do.
struct NotFixed
{
};
std::type_index notFixed()
{
    // A tag type of its own equals no callback signature, so the test can recognise this entry and
    // skip the type comparison for it. Slots 7 and 73 use it. Slot 24 has no root either, but its
    // callback type is fixed and is compared.
    return typeid(NotFixed);
}
// A root served by the Connector itself, with no slot.
struct NoSlot
{
};
std::type_index noSlot()
{
    // Unlike notFixed(), this is compared like any signature: rowListTable() must give the same
    // tag for the root, which it does when the root's slot is EventSlot::None.
    return typeid(NoSlot);
}

// One pairing of root and slot. A slot may appear in several rows, one for each root that leads to
// it: "messageHist" and "message" share slot 18, and seven agent state roots share slot 122.
struct Row
{
    const char* root; // nullptr for a slot that no root reaches
    // The -1 has to equal int(EventSlot::None), since rowListTable() writes that value for such a
    // root and the slot is part of the key that is looked up.
    int slot;         // -1 for a root without a slot
    std::type_index callback;
};

// clang-format off
const std::vector<Row>& protocolTable()
{
    // Built on the first call and kept, so the reference handed out stays valid. A new event needs
    // its row here as well as in the row lists, or the second loop of the test reports it.
    static const std::vector<Row> rows = {
        {"DeliveredEvent", 0, byRef<CallParams>()},
        {"ConnectionClearedEvent", 1, byRef<ClearedParams>()},
        {"EstablishedEvent", 2, byRef<CallParams>()},
        {"FailedEvent", 3, byRef<FailedParams>()},
        {"NetworkReachedEvent", 4, byRef<NetworkReachedParams>()},
        {"OriginatedEvent", 5, byRef<OriginatedParams>()},
        {"ServiceInitiatedEvent", 6, byRef<ServiceInitParams>()},
        {nullptr, 7, notFixed()},
        {"callParkInfo", 8, byRef<ParkedParams>()},
        {"DivertedEvent", 9, byRef<DivertedParams>()},
        {"HeldEvent", 10, byRef<HoldParams>()},
        {"HoldEvent", 11, byRef<HoldParams>()},
        {"RetrievedEvent", 12, byRef<RetrievedParams>()},
        {"RetrieveEvent", 13, byRef<RetrievedParams>()},
        {"RecordingStateEvent", 14, byRef<RecordingParams>()},
        {"CADTemplateEvent", 15, byRef<CadChangedParams>()},
        {"CADValueListEvent", 16, byRef<CadChangedParams>()},
        {"presence", 17, byRef<StatusMsgParams>()},
        {"messageHist", 18, byRef<ImMsgParams>()},
        {"message", 18, byRef<ImMsgParams>()},
        {"messageHistChunks", 19, byRef<ImMsgHistoryParams>()},
        {"messageAck", 20, byRef<ImMsgAckParams>()},
        {"velkCapabEvent", 21, byRef<VelkCapabParams>()},
        {"MsgFileParamsEvent", 22, byRef<MsgFileParams>()},
        {"FileTransferParamsEvent", 23, byRef<MsgFileParams>()},
        {nullptr, 24, byRef<_NetworkErrParams>()},
        {"AssignDeviceInfo", 25, byRef<_AssignParams>()},
        {"AssignDeviceByCallEvent", 26, byRef<AssignByCallParams>()},
        {"CSTAErrorCode", 27, byRef<_ErrorParams>()},
        {"FaxBoxUpToDate", 28, byRef<_FaxUpToDate>()},
        {"FaxQueuedEvent", 29, byRef<_FaxQueuedParams>()},
        {"FaxSentDeleteEvent", 30, byRef<_FaxSentDeleteParams>()},
        {"FaxTransmissionStartedEvent", 31, byRef<_FaxTransmitStartedParams>()},
        {"FaxTransmissionProgressEvent", 32, byRef<_FaxTransmitProgressParams>()},
        {"FaxTransmissionCompletedEvent", 33, byRef<_FaxTransmitCompletedParams>()},
        {"FaxTransmissionScheduledEvent", 34, byRef<_FaxTransmitScheduledParams>()},
        {"FaxTransmitFailedEvent", 35, byRef<_FaxTransmitFailedParams>()},
        {"FaxIncomingReadyEvent", 36, byRef<_FaxIncomingReadyParams>()},
        {"FaxIncomingUpdateEvent", 37, byRef<_FaxIncomingUpdateParams>()},
        {"FaxIncomingDeleteEvent", 38, byRef<_FaxIncomingDeleteParams>()},
        {"MailIncomingReadyEvent", 39, byRef<_MailIncomingReadyParams>()},
        {"MailIncomingUpdateEvent", 40, byRef<_MailUpdateParams>()},
        {"MailTranscriptionReadyEvent", 41, pointerTo<MailParams>()},
        {"MailIncomingDeleteEvent", 42, pointerTo<MailParams>()},
        {"MailboxUpToDateEvent", 43, byRef<_MailboxUpToDateParams>()},
        {"MailboxNodeChanged", 44, byRef<_MailboxNodeChanged>()},
        {"AbAddUserEvent", 45, byRef<AbEntry>()},
        {"AbUpdateUserEvent", 46, byRef<AbEntry>()},
        {"AbDeleteUserEvent", 47, byRef<_AbUserDeletedParams>()},
        {"UserProfileUpdatedEvent", 48, byRef<UserProfileParams>()},
        {"LocationChangedEvent", 49, byRef<LocationChangedParams>()},
        {"EmergencyCallEvent", 50, byRef<EmergencyCall>()},
        {"AgentLoginChangeEvent", 51, byRef<AgentLoginChangeParams>()},
        {"AgentsInfoEvent", 52, byRef<AgentInfosParams>()},
        {"AgentAddEvent", 53, byRef<AgentRoleAddedParams>()},
        {"AgentUpdateEvent", 54, byRef<AgentInfoParams>()},
        {"AgentDeleteEvent", 55, byRef<AgentRoleDeletedParams>()},
        {"UpdateLogEvent", 56, byRef<_UpdateLogParams>()},
        {"UploadCurrentLogEvent", 57, nothing()},
        {"UploadDumpsLogEvent", 58, nothing()},
        {"UploadAllLogEvent", 59, nothing()},
        {"callloginfo", 60, byRef<std::vector<LogRecord>>()},
        {"CallLogUpToDateEvent", 61, nothing()},
        {"CallLogTimeoutEvent", 62, nothing()},
        {"contactList", 63, byRef<std::vector<_BuddyRecord>>()},
        {"contact", 64, byRef<_BuddyRecord>()},
        {"removeContact", 65, byRef<std::string>()},
        {"GreetingReadyEvent", 66, byRef<_GreetingInfoParams>()},
        {"GreetingActiveEvent", 67, byRef<_GreetingInfoParams>()},
        {"GreetingDeleteEvent", 68, byRef<_GreetingInfoParams>()},
        {"MailSendEvent", 69, byRef<_MailSendParams>()},
        {"ParkAddedEvent", 70, byRef<_ParkInfoParams>()},
        {"ParkUpdatedEvent", 71, byRef<_ParkInfoParams>()},
        {"ParkDeletedEvent", 72, byRef<_ParkDeletedParams>()},
        {nullptr, 73, notFixed()},
        {"ScreenSharingTokenEvent", 74, byRef<ScreenSharingTokenParams>()},
        {"VideoRoomCreatedEvent", 75, byRef<AsyncVideoRoomParams>()},
        {"StartScreenSharingEvent", 76, pointerTo<ScreenSharingParams>()},
        {"StopScreenSharingEvent", 77, pointerTo<ScreenSharingParams>()},
        {"ImGroupStartScreenSharingEvent", 78, pointerTo<ScreenSharingParams>()},
        {"ImGroupStopScreenSharingEvent", 79, pointerTo<ScreenSharingParams>()},
        {"ImGroupUpdated", 80, byRef<ImGroupUpdatedParams>()},
        {"ImGroupRemoved", 81, byRef<ImGroupRemovedParams>()},
        {"ImGroupUserAdded", 82, pointerTo<ImGroupUserParams>()},
        {"ImGroupUserUpdated", 83, pointerTo<ImGroupUserParams>()},
        {"ImGroupUserRemoved", 84, byRef<ImGroupUserRemovedParams>()},
        {"ImGroupsEvent", 85, byRef<ImGroupsParams>()},
        {"ImGroupUsersEvent", 86, byRef<ImGroupUsersParams>()},
        {"ImGroupConferenceChanged", 87, byRef<ImGroupConferenceChangedParams>()},
        {"ImGroupConfParticipAdded", 88, byRef<ImGroupConfParticipChangedParams>()},
        {"ImGroupConfParticipUpdated", 89, byRef<ImGroupConfParticipChangedParams>()},
        {"ImGroupConfParticipRemoved", 90, byRef<ImGroupConfSimpleParticipParams>()},
        {"ImGroupConfParticipantsEvent", 91, byRef<ImGroupConfParticipantsParams>()},
        {"ImGroupConfSpeakerChanged", 92, byRef<ImGroupConfSimpleParticipParams>()},
        {"ImGroupActivityEvent", 93, byRef<ImGroupActivity>()},
        {"ChrStatusChanged", 94, byRef<ChrStatusParams>()},
        {"ChrChanged", 95, byRef<RuleChangedParams>()},
        {"ChrDeleted", 96, byRef<RuleDeletedParams>()},
        {"VmNtfAdded", 97, byRef<RuleChangedParams>()},
        {"VmNtfUpdated", 98, byRef<RuleChangedParams>()},
        {"VmNtfDeleted", 99, byRef<RuleDeletedParams>()},
        {"ConfServerInfoEvent", 100, byRef<ConfServerInfoParams>()},
        {"ConfAddEvent", 101, byRef<ConfChangedParams>()},
        {"ConfUpdEvent", 102, byRef<ConfChangedParams>()},
        {"ConfDelEvent", 103, byRef<ConfDeletedParams>()},
        {"ConfAddParticipEvent", 104, byRef<ParticipChangedParams>()},
        {"ConfUpdParticipEvent", 105, byRef<ParticipChangedParams>()},
        {"ConfDelParticipEvent", 106, byRef<DelParticipParams>()},
        {"ConfStartedEvent", 107, byRef<ConfIdParams>()},
        {"ConfExpiredEvent", 108, byRef<ConfIdParams>()},
        {"ConfAboutStartEvent", 109, byRef<ConfAboutToStartParams>()},
        {"ConfEndedEvent", 110, byRef<ConfEndedParams>()},
        {"VELKGroupsListChangedEvent", 111, byRef<VelkGroupsListChangedParams>()},
        {"Logout", 112, byRef<LogoutParams>()},
        {"VmOnDeviceStateEvent", 113, byRef<VmOnDeviceStateParams>()},
        {"imHistoryUpToDate", 114, nothing()},
        {"imHistoryGroupUpToDate", 115, byRef<GroupIdParam>()},
        {"imGroupsUpToDate", 116, nothing()},
        {"imGroupUsersUpToDate", 117, byRef<GroupIdParam>()},
        {"DevicePswChanged", 118, byRef<_PswChanged>()},
        {"SpeedDialChangedEvent", 119, nothing()},
        {"ServiceListEvent", 120, byRef<ServiceListParams>()},
        {"agentPresence", 121, byRef<ServicePresenceParams>()},
        {"AgentReadyEvent", 122, byRef<_AgentStatus>()},
        {"AgentNotReadyEvent", 122, byRef<_AgentStatus>()},
        {"AgentLoggedOffEvent", 122, byRef<_AgentStatus>()},
        {"AgentBusyEvent", 122, byRef<_AgentStatus>()},
        {"AgentWorkingAfterCallEvent", 122, byRef<_AgentStatus>()},
        {"AgentActiveEvent", 122, byRef<_AgentStatus>()},
        {"AgentOnThePhoneEvent", 122, byRef<_AgentStatus>()},
        {"AgentForcedLogoutEvent", 123, byRef<AgentForceLogoutParams>()},
        {"CallGroupMembersAddedEvent", 124, byRef<CallGroupMembersEventData<CallGroupMember>>()},
        {"CallGroupMembersUpdatedEvent", 125, byRef<CallGroupMembersEventData<CallGroupMember>>()},
        {"CallGroupMembersDeletedEvent", 126, byRef<CallGroupMembersEventData<std::string>>()},
        {"CallGroupMembersStatusChangedEvent", 127, byRef<CallGroupMembersEventData<CallGroupMemberStatus>>()},
        {"WcGroupsRepliesEvent", 128, byRef<WcGroupsReplies>()},
        {"WcUserAdded", 129, byRef<WcUserParams>()},
        {"WcUserRemoved", 130, byRef<WcUserParams>()},
        {"extWebUserAdded", 131, byRef<WcUserParams>()},
        {"extWebUserRemoved", 132, byRef<WcUserParams>()},
        {"QueueMonitorGroupSessionsUpdate", 133, byRef<QueueMonitorChanges>()},
        {"ablist", -1, noSlot()},
    };
    return rows;
}
// clang-format on

using Key = std::pair<std::string, int>;

// Indexes a table by root and slot together. The slot alone would merge the roots that share one,
// and the root alone would merge the slots that have none.
std::map<Key, std::type_index> keyed(const std::vector<Row>& rows)
{
    // std::type_index has no default constructor, so the map is filled with emplace and read with
    // find or at. operator[] would not compile.
    std::map<Key, std::type_index> table;
    for (const Row& row : rows) {
        // A null root becomes "", because a std::string must not be built from a null pointer.
        // Rows without a root still differ by slot, as in ("", 7) and ("", 24).
        const bool added = table.emplace(Key(row.root ? row.root : "", row.slot), row.callback).second;
        // The map keeps the first of two equal keys, so a row listed twice would vanish before the
        // tables are compared. It is reported here, for whichever table is being indexed. EXPECT
        // is used because ASSERT needs a function returning void.
        EXPECT_TRUE(added) << (row.root ? row.root : "(no root)") << " " << row.slot;
    }
    return table;
}

// The same rows as the row lists give them.
std::vector<Row> rowListTable()
{
    // Callback type by slot number, filled from the slot list first because the root list names
    // only the slot and has to look its type up here.
    std::map<int, std::type_index> callbacks;
// One macro for each way of passing. The slot list's passing column is pasted onto the common
// prefix, so a row with Ref and CallParams yields void(const CallParams&), the very type that
// byRef<CallParams>() describes.
#define QUORVAN_SIGNATURE_Ref(P) void(const P&)
#define QUORVAN_SIGNATURE_Ptr(P) void(const P*)
// Takes the params argument like its siblings so that all three can be called alike, and drops it.
#define QUORVAN_SIGNATURE_None(P) void()
// Applied to each row of the slot list. The key is the value of the EventSlot enumerator, not the
// number column, so what is tested is the value that code using the enum gets.
#define QUORVAN_SLOT_CALLBACK(Name, number, Params, passing)                                                           \
    callbacks.emplace(int(EventSlot::Name), std::type_index(typeid(QUORVAN_SIGNATURE_##passing(Params))));
    // Expands into one emplace statement for each slot. It has to come before the root list below,
    // whose rows call callbacks.at.
    QUORVAN_EVENT_SLOTS(QUORVAN_SLOT_CALLBACK)
#undef QUORVAN_SLOT_CALLBACK

    std::vector<Row> rows;
    // Slots named by at least one root, gathered while the root list expands and used afterwards
    // to find the rest.
    std::set<int> reached;
// Applied to each row of the root list. Only the root and the slot matter here, and the other
// columns are ignored. EventSlot::None takes the noSlot() tag instead of a lookup. For any other
// slot, at throws std::out_of_range if the slot list has no row for it, which ends the test as a
// failure rather than passing unnoticed.
#define QUORVAN_ROOT_SLOT(root, Slot, EventClass, handler, boundName)                                                  \
    rows.push_back({root, int(EventSlot::Slot),                                                                        \
                    EventSlot::Slot == EventSlot::None ? noSlot() : callbacks.at(int(EventSlot::Slot))});              \
    reached.insert(int(EventSlot::Slot));
    QUORVAN_EVENT_ROOTS(QUORVAN_ROOT_SLOT)
#undef QUORVAN_ROOT_SLOT

    for (const auto& [slot, callback] : callbacks) {
        // Slots that no root named get a row with a null root, matching the protocol table's rows
        // for 7, 24 and 73. This can only be decided once the whole root list has been expanded.
        if (!reached.count(slot))
            rows.push_back({nullptr, slot, callback});
    }
    return rows;
}

} // namespace

// Compares the tables in both directions. If "HeldEvent" moved from slot 10 to 11, the first loop
// would miss ("HeldEvent", 10) and the second would report ("HeldEvent", 11), although both slots
// take HoldParams and a check of types alone would see no difference.
TEST(SlotTable, RowListsGiveEveryRootItsSlotAndCallbackTypeAndNoMore)
{
    const std::map<Key, std::type_index> expected = keyed(protocolTable());
    // Both tables go through keyed(), so they use the same form of key and repeated rows are
    // reported for either one.
    const std::map<Key, std::type_index> actual = keyed(rowListTable());
    for (const auto& [key, callback] : expected) {
        // Puts the root and slot in front of any failure in this round. For a slot without a root
        // only the number shows.
        SCOPED_TRACE(key.first + " " + std::to_string(key.second));
        const auto found = actual.find(key);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing from the row lists";
            // ADD_FAILURE does not leave the test, so the round is ended here: found is the end
            // iterator and must not be dereferenced below. The remaining rows are still checked,
            // and one run lists every difference.
            continue;
        }
        // For a slot whose callback is left open, being present in the row lists is enough.
        if (callback != notFixed()) {
            // The names come from type_index::name(), whose form depends on the compiler and may
            // be mangled.
            EXPECT_EQ(found->second, callback) << found->second.name() << " instead of " << callback.name();
        }
    }
    // Only the keys matter in this direction, since the types of shared keys were compared above.
    // It catches a root or slot that the row lists have and the protocol table lacks.
    for (const auto& [key, callback] : actual) {
        EXPECT_TRUE(expected.count(key)) << key.first << " " << key.second << " is not the protocol's";
    }
}
