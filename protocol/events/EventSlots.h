/*
 * Holds the event set as two X-macro tables plus the slot enum built from the first. An expansion
 * passes a macro as X, which is applied to each row and picks the columns it needs. A root row
 * names its slot, and the slot row tells what record the callback gets, so the class in a root row
 * has to produce the record type of its slot. The rows are bare tokens until expanded, which is
 * why no record header is included here; a place that uses the type or class columns needs those
 * declarations itself.
 */
#pragma once

// The one list of what the server can send us. Everything that depends on the
// set of events (the EventSlot names, the CstaHandlerTable's slots, the
// Connector's handler map) is generated from these two lists, so a slot or
// root is added in one place.
//
// Every root the server sends has its row and its class. Adding one (most are
// a record and where its texts are):
//   1. the record in its *EventParams.h, if the slot's row names a new one;
//   2. <Class>.h/.cpp in protocol/events/: derive from RecordEvent<Record>
//      and give it a field table and the root path (the example and the
//      readers are in RecordEvent.h); override beforeFields()/finish() only
//      where the event's algorithm really differs;
//   3. include it in Events.h and give it a row in QUORVAN_EVENT_ROOTS,
//      Generic (WithName when a bound name picks the root); a new slot gets
//      its row in QUORVAN_EVENT_SLOTS. Registration, delivery, the fuzz
//      targets and the row checks follow from the rows; callers fill
//      table.slot<EventSlot::Name>(). A root needs a fixture
//      tests/data/events/<root>.xml: the every-root delivery test sends it.
//
// QUORVAN_EVENT_SLOTS(X): one row per slot of the CstaHandlerTable, 0..133 in
// order:
//   X(Name, number, ParamsType, Passing)
//     Name       EventSlot::Name, what callers write: table.slot<EventSlot::Delivered>()
//     number     the slot's number (the table's layout; checked to run 0..133)
//     ParamsType what the slot's callback receives (void for None)
//     Passing    Ref  -> void(const ParamsType&)
//                Ptr  -> void(const ParamsType*)   (the event owns a record
//                        of ParamsType or of a type derived from it)
//                None -> void()
// NetworkError is raised by the connector thread with the reason the
// connection was lost. NeverFed7 and NeverFed73 belong to no root and nothing
// calls them.
//
// QUORVAN_EVENT_ROOTS(X): one row per root element of an event frame (139):
//   X("RootName", Slot, EventClass, Handler, boundName)
//     RootName   the root element exactly as the server spells it
//     Slot       the EventSlot name whose callback receives it (None: no slot)
//     EventClass the class that parses it (void where nothing is parsed)
//     Handler    Generic         Connector::parseEvent<EventClass>
//                WithName        Connector::parseEventWithName<EventClass>,
//                                boundName handed to the constructor
//                WithoutParams   Connector::parseEventWithoutParams
//                ChatMessage     Connector::parseChatMessage (history flag:
//                                true for "messageHist", false for "message")
//                ChatHistory     Connector::parseChatHistory
//                AbList          Connector::parseAbList
//     boundName  a C string for WithName rows, nullptr otherwise
//
// protocol/events/Events.h declares every class of a Generic or WithName row;
// each has a Params type and params() that its slot's callback takes as is.

// clang-format off
#define QUORVAN_EVENT_SLOTS(X) \
    X(Delivered, 0, CallParams, Ref) \
    X(ConnectionCleared, 1, ClearedParams, Ref) \
    X(Established, 2, CallParams, Ref) \
    X(Failed, 3, FailedParams, Ref) \
    X(NetworkReached, 4, NetworkReachedParams, Ref) \
    X(Originated, 5, OriginatedParams, Ref) \
    X(ServiceInitiated, 6, ServiceInitParams, Ref) \
    X(NeverFed7, 7, void, None) \
    X(Parked, 8, ParkedParams, Ref) \
    X(Diverted, 9, DivertedParams, Ref) \
    X(Held, 10, HoldParams, Ref) \
    X(Hold, 11, HoldParams, Ref) \
    X(Retrieved, 12, RetrievedParams, Ref) \
    X(Retrieve, 13, RetrievedParams, Ref) \
    X(RecordingState, 14, RecordingParams, Ref) \
    X(CadTemplate, 15, CadChangedParams, Ref) \
    X(CadValueList, 16, CadChangedParams, Ref) \
    X(Presence, 17, StatusMsgParams, Ref) \
    X(ChatMessage, 18, ImMsgParams, Ref) \
    X(ChatHistory, 19, ImMsgHistoryParams, Ref) \
    X(ChatMessageAck, 20, ImMsgAckParams, Ref) \
    X(VelkCapab, 21, VelkCapabParams, Ref) \
    X(MsgFileParams, 22, MsgFileParams, Ref) \
    X(FileTransferParams, 23, MsgFileParams, Ref) \
    X(NetworkError, 24, _NetworkErrParams, Ref) \
    X(AssignDevice, 25, _AssignParams, Ref) \
    X(AssignDeviceByCall, 26, AssignByCallParams, Ref) \
    X(CstaErrorCode, 27, _ErrorParams, Ref) \
    X(FaxBoxUpToDate, 28, _FaxUpToDate, Ref) \
    X(FaxQueued, 29, _FaxQueuedParams, Ref) \
    X(FaxSentDelete, 30, _FaxSentDeleteParams, Ref) \
    X(FaxTransmissionStarted, 31, _FaxTransmitStartedParams, Ref) \
    X(FaxTransmissionProgress, 32, _FaxTransmitProgressParams, Ref) \
    X(FaxTransmissionCompleted, 33, _FaxTransmitCompletedParams, Ref) \
    X(FaxTransmissionScheduled, 34, _FaxTransmitScheduledParams, Ref) \
    X(FaxTransmitFailed, 35, _FaxTransmitFailedParams, Ref) \
    X(FaxIncomingReady, 36, _FaxIncomingReadyParams, Ref) \
    X(FaxIncomingUpdate, 37, _FaxIncomingUpdateParams, Ref) \
    X(FaxIncomingDelete, 38, _FaxIncomingDeleteParams, Ref) \
    X(MailIncomingReady, 39, _MailIncomingReadyParams, Ref) \
    X(MailIncomingUpdate, 40, _MailUpdateParams, Ref) \
    X(MailTranscriptionReady, 41, MailParams, Ptr) \
    X(MailIncomingDelete, 42, MailParams, Ptr) \
    X(MailboxUpToDate, 43, _MailboxUpToDateParams, Ref) \
    X(MailboxNodeChanged, 44, _MailboxNodeChanged, Ref) \
    X(AbAddUser, 45, AbEntry, Ref) \
    X(AbUpdateUser, 46, AbEntry, Ref) \
    X(AbDeleteUser, 47, _AbUserDeletedParams, Ref) \
    X(UserProfileUpdated, 48, UserProfileParams, Ref) \
    X(LocationChanged, 49, LocationChangedParams, Ref) \
    X(EmergencyCall, 50, EmergencyCall, Ref) \
    X(AgentLoginChange, 51, AgentLoginChangeParams, Ref) \
    X(AgentsInfo, 52, AgentInfosParams, Ref) \
    X(AgentAdd, 53, AgentRoleAddedParams, Ref) \
    X(AgentUpdate, 54, AgentInfoParams, Ref) \
    X(AgentDelete, 55, AgentRoleDeletedParams, Ref) \
    X(UpdateLog, 56, _UpdateLogParams, Ref) \
    X(UploadCurrentLog, 57, void, None) \
    X(UploadDumpsLog, 58, void, None) \
    X(UploadAllLog, 59, void, None) \
    X(CallLogInfo, 60, std::vector<LogRecord>, Ref) \
    X(CallLogUpToDate, 61, void, None) \
    X(CallLogTimeout, 62, void, None) \
    X(ContactList, 63, std::vector<_BuddyRecord>, Ref) \
    X(Contact, 64, _BuddyRecord, Ref) \
    X(RemoveContact, 65, std::string, Ref) \
    X(GreetingReady, 66, _GreetingInfoParams, Ref) \
    X(GreetingActive, 67, _GreetingInfoParams, Ref) \
    X(GreetingDelete, 68, _GreetingInfoParams, Ref) \
    X(MailSend, 69, _MailSendParams, Ref) \
    X(ParkAdded, 70, _ParkInfoParams, Ref) \
    X(ParkUpdated, 71, _ParkInfoParams, Ref) \
    X(ParkDeleted, 72, _ParkDeletedParams, Ref) \
    X(NeverFed73, 73, void, None) \
    X(ScreenSharingToken, 74, ScreenSharingTokenParams, Ref) \
    X(VideoRoomCreated, 75, AsyncVideoRoomParams, Ref) \
    X(StartScreenSharing, 76, ScreenSharingParams, Ptr) \
    X(StopScreenSharing, 77, ScreenSharingParams, Ptr) \
    X(ImGroupStartScreenSharing, 78, ScreenSharingParams, Ptr) \
    X(ImGroupStopScreenSharing, 79, ScreenSharingParams, Ptr) \
    X(ImGroupUpdated, 80, ImGroupUpdatedParams, Ref) \
    X(ImGroupRemoved, 81, ImGroupRemovedParams, Ref) \
    X(ImGroupUserAdded, 82, ImGroupUserParams, Ptr) \
    X(ImGroupUserUpdated, 83, ImGroupUserParams, Ptr) \
    X(ImGroupUserRemoved, 84, ImGroupUserRemovedParams, Ref) \
    X(ImGroups, 85, ImGroupsParams, Ref) \
    X(ImGroupUsers, 86, ImGroupUsersParams, Ref) \
    X(ImGroupConferenceChanged, 87, ImGroupConferenceChangedParams, Ref) \
    X(ImGroupConfParticipAdded, 88, ImGroupConfParticipChangedParams, Ref) \
    X(ImGroupConfParticipUpdated, 89, ImGroupConfParticipChangedParams, Ref) \
    X(ImGroupConfParticipRemoved, 90, ImGroupConfSimpleParticipParams, Ref) \
    X(ImGroupConfParticipants, 91, ImGroupConfParticipantsParams, Ref) \
    X(ImGroupConfSpeakerChanged, 92, ImGroupConfSimpleParticipParams, Ref) \
    X(ImGroupActivity, 93, ImGroupActivity, Ref) \
    X(ChrStatusChanged, 94, ChrStatusParams, Ref) \
    X(ChrChanged, 95, RuleChangedParams, Ref) \
    X(ChrDeleted, 96, RuleDeletedParams, Ref) \
    X(VmNtfAdded, 97, RuleChangedParams, Ref) \
    X(VmNtfUpdated, 98, RuleChangedParams, Ref) \
    X(VmNtfDeleted, 99, RuleDeletedParams, Ref) \
    X(ConfServerInfo, 100, ConfServerInfoParams, Ref) \
    X(ConfAdd, 101, ConfChangedParams, Ref) \
    X(ConfUpd, 102, ConfChangedParams, Ref) \
    X(ConfDel, 103, ConfDeletedParams, Ref) \
    X(ConfAddParticip, 104, ParticipChangedParams, Ref) \
    X(ConfUpdParticip, 105, ParticipChangedParams, Ref) \
    X(ConfDelParticip, 106, DelParticipParams, Ref) \
    X(ConfStarted, 107, ConfIdParams, Ref) \
    X(ConfExpired, 108, ConfIdParams, Ref) \
    X(ConfAboutStart, 109, ConfAboutToStartParams, Ref) \
    X(ConfEnded, 110, ConfEndedParams, Ref) \
    X(VelkGroupsListChanged, 111, VelkGroupsListChangedParams, Ref) \
    X(Logout, 112, LogoutParams, Ref) \
    X(VmOnDeviceState, 113, VmOnDeviceStateParams, Ref) \
    X(ImHistoryUpToDate, 114, void, None) \
    X(ImHistoryGroupUpToDate, 115, GroupIdParam, Ref) \
    X(ImGroupsUpToDate, 116, void, None) \
    X(ImGroupUsersUpToDate, 117, GroupIdParam, Ref) \
    X(DevicePswChanged, 118, _PswChanged, Ref) \
    X(SpeedDialChanged, 119, void, None) \
    X(ServiceList, 120, ServiceListParams, Ref) \
    X(AgentPresence, 121, ServicePresenceParams, Ref) \
    X(AgentStatus, 122, _AgentStatus, Ref) \
    X(AgentForcedLogout, 123, AgentForceLogoutParams, Ref) \
    X(CallGroupMembersAdded, 124, CallGroupMembersEventData<CallGroupMember>, Ref) \
    X(CallGroupMembersUpdated, 125, CallGroupMembersEventData<CallGroupMember>, Ref) \
    X(CallGroupMembersDeleted, 126, CallGroupMembersEventData<std::string>, Ref) \
    X(CallGroupMembersStatusChanged, 127, CallGroupMembersEventData<CallGroupMemberStatus>, Ref) \
    X(WcGroupsReplies, 128, WcGroupsReplies, Ref) \
    X(WcUserAdded, 129, WcUserParams, Ref) \
    X(WcUserRemoved, 130, WcUserParams, Ref) \
    X(ExtWebUserAdded, 131, WcUserParams, Ref) \
    X(ExtWebUserRemoved, 132, WcUserParams, Ref) \
    X(QueueMonitorGroupSessionsUpdate, 133, QueueMonitorChanges, Ref)

// A literal, not computed from the rows, so it has to be raised together with a new slot row. It
// is one more than the highest number, because numbering starts at 0: the last row is 133 and the
// count is 134. The count includes the slots that no root feeds, which are NetworkError, NeverFed7
// and NeverFed73, so 131 slots have at least one root. When adding a row, keep the type column
// free of commas outside parentheses: the preprocessor would split a type such as std::map<A, B>
// into two arguments, and an alias avoids that.
#define QUORVAN_EVENT_SLOT_COUNT 134

// Slots and roots are not one to one. "messageHist" and "message" share ChatMessage, and seven
// agent roots, each with its own class, share AgentStatus. The other way round, one class can
// serve several roots: HoldEvent parses both "HeldEvent" and "HoldEvent", which go to separate
// slots. XML names are case sensitive, so mixed spellings such as "imGroupsUpToDate" beside
// "ImGroupUserAdded" must stay as they are. A bound name may differ from its root:
// "CADTemplateEvent" binds "CADTemplate", while "GreetingReadyEvent" binds its full name. Do not
// put a // comment inside the table, since the joined lines would make it swallow the remaining
// rows.
#define QUORVAN_EVENT_ROOTS(X) \
    X("DeliveredEvent", Delivered, DeliveredEvent, Generic, nullptr) \
    X("ConnectionClearedEvent", ConnectionCleared, ConnectionClearedEvent, Generic, nullptr) \
    X("EstablishedEvent", Established, EstablishedEvent, Generic, nullptr) \
    X("FailedEvent", Failed, FailedEvent, Generic, nullptr) \
    X("NetworkReachedEvent", NetworkReached, NetworkReachedEvent, Generic, nullptr) \
    X("OriginatedEvent", Originated, OriginatedEvent, Generic, nullptr) \
    X("ServiceInitiatedEvent", ServiceInitiated, ServiceInitiatedEvent, Generic, nullptr) \
    X("callParkInfo", Parked, ParkedEvent, Generic, nullptr) \
    X("DivertedEvent", Diverted, DivertedEvent, Generic, nullptr) \
    X("HeldEvent", Held, HoldEvent, Generic, nullptr) \
    X("HoldEvent", Hold, HoldEvent, Generic, nullptr) \
    X("RetrievedEvent", Retrieved, RetrievedEvent, Generic, nullptr) \
    X("RetrieveEvent", Retrieve, RetrievedEvent, Generic, nullptr) \
    X("RecordingStateEvent", RecordingState, RecordingEvent, Generic, nullptr) \
    X("CADTemplateEvent", CadTemplate, CadChangedEvent, WithName, "CADTemplate") \
    X("CADValueListEvent", CadValueList, CadChangedEvent, WithName, "CADValueList") \
    X("presence", Presence, StatusMessageEvent, Generic, nullptr) \
    X("messageHist", ChatMessage, ServerMessageEvent, ChatMessage, nullptr) \
    X("message", ChatMessage, ServerMessageEvent, ChatMessage, nullptr) \
    X("messageHistChunks", ChatHistory, ServerMessageHistoryEvent, ChatHistory, nullptr) \
    X("messageAck", ChatMessageAck, ChatMsgAckEvent, Generic, nullptr) \
    X("velkCapabEvent", VelkCapab, VelkCapabEvent, Generic, nullptr) \
    X("MsgFileParamsEvent", MsgFileParams, MsgFileParamsEvent, Generic, nullptr) \
    X("FileTransferParamsEvent", FileTransferParams, FileTransferParamsEvent, Generic, nullptr) \
    X("AssignDeviceInfo", AssignDevice, AssignDeviceEvent, Generic, nullptr) \
    X("AssignDeviceByCallEvent", AssignDeviceByCall, AssignDeviceByCallEvent, Generic, nullptr) \
    X("CSTAErrorCode", CstaErrorCode, CstaErrorEvent, Generic, nullptr) \
    X("FaxBoxUpToDate", FaxBoxUpToDate, FaxUpToDateEvent, Generic, nullptr) \
    X("FaxQueuedEvent", FaxQueued, FaxQueuedEvent, Generic, nullptr) \
    X("FaxSentDeleteEvent", FaxSentDelete, FaxSentDeleteEvent, Generic, nullptr) \
    X("FaxTransmissionStartedEvent", FaxTransmissionStarted, FaxTransmissionStartedEvent, Generic, nullptr) \
    X("FaxTransmissionProgressEvent", FaxTransmissionProgress, FaxTransmissionProgressEvent, Generic, nullptr) \
    X("FaxTransmissionCompletedEvent", FaxTransmissionCompleted, FaxTransmissionCompletedEvent, Generic, nullptr) \
    X("FaxTransmissionScheduledEvent", FaxTransmissionScheduled, FaxTransmissionScheduledEvent, Generic, nullptr) \
    X("FaxTransmitFailedEvent", FaxTransmitFailed, FaxTransmitFailedEvent, Generic, nullptr) \
    X("FaxIncomingReadyEvent", FaxIncomingReady, FaxIncomingReadyEvent, Generic, nullptr) \
    X("FaxIncomingUpdateEvent", FaxIncomingUpdate, FaxIncomingUpdateEvent, Generic, nullptr) \
    X("FaxIncomingDeleteEvent", FaxIncomingDelete, FaxIncomingDeleteEvent, Generic, nullptr) \
    X("MailIncomingReadyEvent", MailIncomingReady, MailIncomingReadyEvent, Generic, nullptr) \
    X("MailIncomingUpdateEvent", MailIncomingUpdate, MailUpdateEvent, Generic, nullptr) \
    X("MailTranscriptionReadyEvent", MailTranscriptionReady, MailTranscriptionReadyEvent, Generic, nullptr) \
    X("MailIncomingDeleteEvent", MailIncomingDelete, MailDeleteEvent, Generic, nullptr) \
    X("MailboxUpToDateEvent", MailboxUpToDate, MailboxUpToDateEvent, Generic, nullptr) \
    X("MailboxNodeChanged", MailboxNodeChanged, MailboxNodeChanged, Generic, nullptr) \
    X("AbAddUserEvent", AbAddUser, AbUserAddedEvent, Generic, nullptr) \
    X("AbUpdateUserEvent", AbUpdateUser, AbUserUpdatedEvent, Generic, nullptr) \
    X("AbDeleteUserEvent", AbDeleteUser, AbUserDeletedEvent, Generic, nullptr) \
    X("UserProfileUpdatedEvent", UserProfileUpdated, UserProfileUpdatedEvent, Generic, nullptr) \
    X("LocationChangedEvent", LocationChanged, LocationChangedEvent, Generic, nullptr) \
    X("EmergencyCallEvent", EmergencyCall, EmergencyCallEvent, Generic, nullptr) \
    X("AgentLoginChangeEvent", AgentLoginChange, AgentLoginChangedEvent, Generic, nullptr) \
    X("AgentsInfoEvent", AgentsInfo, AgentInfosEvent, Generic, nullptr) \
    X("AgentAddEvent", AgentAdd, AgentRoleAddedEvent, Generic, nullptr) \
    X("AgentUpdateEvent", AgentUpdate, AgentInfoUpdatedEvent, Generic, nullptr) \
    X("AgentDeleteEvent", AgentDelete, AgentRoleDeletedEvent, Generic, nullptr) \
    X("UpdateLogEvent", UpdateLog, UpdateLogEvent, Generic, nullptr) \
    X("UploadCurrentLogEvent", UploadCurrentLog, void, WithoutParams, nullptr) \
    X("UploadDumpsLogEvent", UploadDumpsLog, void, WithoutParams, nullptr) \
    X("UploadAllLogEvent", UploadAllLog, void, WithoutParams, nullptr) \
    X("callloginfo", CallLogInfo, CallLogEvent, Generic, nullptr) \
    X("CallLogUpToDateEvent", CallLogUpToDate, void, WithoutParams, nullptr) \
    X("CallLogTimeoutEvent", CallLogTimeout, void, WithoutParams, nullptr) \
    X("contactList", ContactList, BuddiesEvent, Generic, nullptr) \
    X("contact", Contact, BuddyAddedEvent, Generic, nullptr) \
    X("removeContact", RemoveContact, BuddyRemovedEvent, Generic, nullptr) \
    X("GreetingReadyEvent", GreetingReady, GreetInfoEvent, WithName, "GreetingReadyEvent") \
    X("GreetingActiveEvent", GreetingActive, GreetInfoEvent, WithName, "GreetingActiveEvent") \
    X("GreetingDeleteEvent", GreetingDelete, GreetInfoEvent, WithName, "GreetingDeleteEvent") \
    X("MailSendEvent", MailSend, MailSendEvent, Generic, nullptr) \
    X("ParkAddedEvent", ParkAdded, ParkAddedEvent, Generic, nullptr) \
    X("ParkUpdatedEvent", ParkUpdated, ParkUpdatedEvent, Generic, nullptr) \
    X("ParkDeletedEvent", ParkDeleted, ParkDeletedEvent, Generic, nullptr) \
    X("ScreenSharingTokenEvent", ScreenSharingToken, ScreenSharingTokenEvent, Generic, nullptr) \
    X("VideoRoomCreatedEvent", VideoRoomCreated, VideoRooomCreatedEvent, Generic, nullptr) \
    X("StartScreenSharingEvent", StartScreenSharing, ScreenSharingStartedEvent, Generic, nullptr) \
    X("StopScreenSharingEvent", StopScreenSharing, ScreenSharingStoppedEvent, Generic, nullptr) \
    X("ImGroupStartScreenSharingEvent", ImGroupStartScreenSharing, ImGroupScreenSharingStartedEvent, Generic, nullptr) \
    X("ImGroupStopScreenSharingEvent", ImGroupStopScreenSharing, ImGroupScreenSharingStoppedEvent, Generic, nullptr) \
    X("ImGroupUpdated", ImGroupUpdated, ImGroupUpdatedEvent, Generic, nullptr) \
    X("ImGroupRemoved", ImGroupRemoved, ImGroupRemovedEvent, Generic, nullptr) \
    X("ImGroupUserAdded", ImGroupUserAdded, ImGroupUserAddedEvent, Generic, nullptr) \
    X("ImGroupUserUpdated", ImGroupUserUpdated, ImGroupUserUpdatedEvent, Generic, nullptr) \
    X("ImGroupUserRemoved", ImGroupUserRemoved, ImGroupUserRemovedEvent, Generic, nullptr) \
    X("ImGroupsEvent", ImGroups, ImGroupsEvent, Generic, nullptr) \
    X("ImGroupUsersEvent", ImGroupUsers, ImGroupUsersEvent, Generic, nullptr) \
    X("ImGroupConferenceChanged", ImGroupConferenceChanged, ImGroupConferenceChangedEvent, Generic, nullptr) \
    X("ImGroupConfParticipAdded", ImGroupConfParticipAdded, ImGroupConfParticipAddedEvent, Generic, nullptr) \
    X("ImGroupConfParticipUpdated", ImGroupConfParticipUpdated, ImGroupConfParticipUpdatedEvent, Generic, nullptr) \
    X("ImGroupConfParticipRemoved", ImGroupConfParticipRemoved, ImGroupConfParticipRemovedEvent, Generic, nullptr) \
    X("ImGroupConfParticipantsEvent", ImGroupConfParticipants, ImGroupConfParticipantsEvent, Generic, nullptr) \
    X("ImGroupConfSpeakerChanged", ImGroupConfSpeakerChanged, ImGroupConfSpeakerEvent, Generic, nullptr) \
    X("ImGroupActivityEvent", ImGroupActivity, ImGroupActivityEvent, Generic, nullptr) \
    X("ChrStatusChanged", ChrStatusChanged, ChrStatusChangedEvent, Generic, nullptr) \
    X("ChrChanged", ChrChanged, ChrChangedEvent, Generic, nullptr) \
    X("ChrDeleted", ChrDeleted, ChrDeletedEvent, Generic, nullptr) \
    X("VmNtfAdded", VmNtfAdded, VmNtfAddedEvent, Generic, nullptr) \
    X("VmNtfUpdated", VmNtfUpdated, VmNtfUpdatedEvent, Generic, nullptr) \
    X("VmNtfDeleted", VmNtfDeleted, VmNtfDeletedEvent, Generic, nullptr) \
    X("ConfServerInfoEvent", ConfServerInfo, ConfServerInfoEvent, Generic, nullptr) \
    X("ConfAddEvent", ConfAdd, ConfAddedEvent, Generic, nullptr) \
    X("ConfUpdEvent", ConfUpd, ConfUpdatedEvent, Generic, nullptr) \
    X("ConfDelEvent", ConfDel, ConfDeletedEvent, Generic, nullptr) \
    X("ConfAddParticipEvent", ConfAddParticip, ParticipChangedEvent, WithName, "ConfAddParticip") \
    X("ConfUpdParticipEvent", ConfUpdParticip, ParticipChangedEvent, WithName, "ConfUpdParticip") \
    X("ConfDelParticipEvent", ConfDelParticip, ParticipDeletedEvent, Generic, nullptr) \
    X("ConfStartedEvent", ConfStarted, ConfStartedEvent, Generic, nullptr) \
    X("ConfExpiredEvent", ConfExpired, ConfExpiredEvent, Generic, nullptr) \
    X("ConfAboutStartEvent", ConfAboutStart, ConfAboutToStartEvent, Generic, nullptr) \
    X("ConfEndedEvent", ConfEnded, ConferenceEndedEvent, Generic, nullptr) \
    X("VELKGroupsListChangedEvent", VelkGroupsListChanged, VelkGroupsListChangedEvent, Generic, nullptr) \
    X("Logout", Logout, LogoutEvent, Generic, nullptr) \
    X("VmOnDeviceStateEvent", VmOnDeviceState, VODStateEvent, Generic, nullptr) \
    X("imHistoryUpToDate", ImHistoryUpToDate, void, WithoutParams, nullptr) \
    X("imHistoryGroupUpToDate", ImHistoryGroupUpToDate, ImHistGrUpToDateEvent, Generic, nullptr) \
    X("imGroupsUpToDate", ImGroupsUpToDate, void, WithoutParams, nullptr) \
    X("imGroupUsersUpToDate", ImGroupUsersUpToDate, ImGrUsrUpToDateEvent, Generic, nullptr) \
    X("DevicePswChanged", DevicePswChanged, PswChangedEvent, Generic, nullptr) \
    X("SpeedDialChangedEvent", SpeedDialChanged, void, WithoutParams, nullptr) \
    X("ServiceListEvent", ServiceList, ServiceListEvent, Generic, nullptr) \
    X("agentPresence", AgentPresence, ServicePresenceEvent, Generic, nullptr) \
    X("AgentReadyEvent", AgentStatus, AgentReadyEvent, Generic, nullptr) \
    X("AgentNotReadyEvent", AgentStatus, AgentNotReadyEvent, Generic, nullptr) \
    X("AgentLoggedOffEvent", AgentStatus, AgentLoggedOffEvent, Generic, nullptr) \
    X("AgentBusyEvent", AgentStatus, AgentBusyEvent, Generic, nullptr) \
    X("AgentWorkingAfterCallEvent", AgentStatus, AgentWorkingAfterCallEvent, Generic, nullptr) \
    X("AgentActiveEvent", AgentStatus, AgentActiveEvent, Generic, nullptr) \
    X("AgentOnThePhoneEvent", AgentStatus, AgentOnThePhoneEvent, Generic, nullptr) \
    X("AgentForcedLogoutEvent", AgentForcedLogout, AgentForceLogoutEvent, Generic, nullptr) \
    X("CallGroupMembersAddedEvent", CallGroupMembersAdded, CallGroupMembersEvent, Generic, nullptr) \
    X("CallGroupMembersUpdatedEvent", CallGroupMembersUpdated, CallGroupMembersEvent, Generic, nullptr) \
    X("CallGroupMembersDeletedEvent", CallGroupMembersDeleted, CallGroupMembersDeletedEvent, Generic, nullptr) \
    X("CallGroupMembersStatusChangedEvent", CallGroupMembersStatusChanged, CallGroupMembersStatusEvent, Generic, nullptr) \
    X("WcGroupsRepliesEvent", WcGroupsReplies, WcGroupsRepliesEvent, Generic, nullptr) \
    X("WcUserAdded", WcUserAdded, WcUserEvent, WithName, "WcUserAdded") \
    X("WcUserRemoved", WcUserRemoved, WcUserEvent, WithName, "WcUserRemoved") \
    X("extWebUserAdded", ExtWebUserAdded, WcUserEvent, WithName, "extWebUserAdded") \
    X("extWebUserRemoved", ExtWebUserRemoved, WcUserEvent, WithName, "extWebUserRemoved") \
    X("QueueMonitorGroupSessionsUpdate", QueueMonitorGroupSessionsUpdate, QueueMonitorUpdateEvent, Generic, nullptr) \
    X("ablist", None, void, AbList, nullptr)

// Also a literal that has to change with the rows above. It can be checked against the slot count:
// of the 134 slots, 131 are named by a root, which gives 131 rows if each had just one.
// AgentStatus has seven roots instead of one, adding 6, ChatMessage has two, adding 1, and
// "ablist" names no slot, adding 1 more, so 131 + 6 + 1 + 1 = 139. A new root for an existing slot
// raises only this number; a new slot with its own root raises both.
#define QUORVAN_EVENT_ROOT_COUNT 139
// clang-format on

// The slot names, valued by their numbers; None is for roots no slot receives.
#define QUORVAN_EVENT_SLOT_ENUMERATOR(Name, number, Params, Passing) Name = number,
// Each slot row expands to one enumerator, so X(Held, 10, HoldParams, Ref) becomes "Held = 10,"
// and the type and passing columns are dropped. The enum has to be scoped because several slots
// share their name with a record type, for example EmergencyCall and MsgFileParams; unscoped
// enumerators would clash with or hide those types. The numbers are written out rather than
// counted, so moving a row does not change its value. The enum alone does not catch a mistake
// there: two rows with the same number would still compile here as two names for one value.
enum class EventSlot : int
{
    // Lies outside the range 0 to 133, so it cannot be mistaken for a real slot, and for the same
    // reason it must not be used as an index into anything laid out by slot number. Code that goes
    // from a root row to its slot has to treat None separately before it looks up a callback. The
    // "ablist" row is the one that uses it, with void as its class and the AbList handler doing
    // the work. The word None in the passing column of the slot rows is unrelated: there it marks
    // a callback without arguments.
    None = -1,
    QUORVAN_EVENT_SLOTS(QUORVAN_EVENT_SLOT_ENUMERATOR)
};
#undef QUORVAN_EVENT_SLOT_ENUMERATOR
