#pragma once

// The one list of what the server can send us. Everything that depends on the
// set of events (the CstaHandlerTable's slots, the Connector's handler map)
// is generated from these two lists, so a slot or root is added in one place.
//
// QUORVAN_EVENT_SLOTS(X): one row per slot of the CstaHandlerTable, 0..133 in
// order:
//   X(slot, ParamsType, Passing)
//     slot       the slot number
//     ParamsType what the slot's callback receives (void for None)
//     Passing    Ref  -> void(const ParamsType&)
//                Ptr  -> void(const ParamsType*)   (the event owns a record
//                        of ParamsType or of a type derived from it)
//                None -> void()
// Slot 24 is raised by the connector thread with the reason the connection
// was lost. Slots 7 and 73 belong to no root and nothing calls them.
//
// QUORVAN_EVENT_ROOTS(X): one row per root element of an event frame (139):
//   X("RootName", slot, EventClass, Handler, boundName)
//     RootName   the root element exactly as the server spells it
//     slot       the slot whose callback receives it (-1: none)
//     EventClass the class that parses it (void where nothing is parsed)
//     Handler    Generic         Connector::parseEvent<EventClass>
//                WithName        Connector::parseEventWithName<EventClass>,
//                                boundName handed to the constructor
//                WithoutParams   Connector::parseEventWithoutParams
//                ChatMessage     Connector::parseChatMessage (history flag:
//                                true for "messageHist", false for "message")
//                ChatHistory     Connector::parseChatHistory
//                AbList          Connector::parseAbList
//                Pending         its event class is not built yet: register
//                                nothing, the root is dropped as unknown.
//                                boundName non-null means it becomes WithName.
//                                Rows turn Generic/WithName as their class lands.
//     boundName  a C string for WithName rows, nullptr otherwise
//
// protocol/events/Events.h declares every class of a Generic or WithName row;
// each has a Params type and params() that its slot's callback takes as is.

// clang-format off
#define QUORVAN_EVENT_SLOTS(X) \
    X(0, CallParams, Ref) \
    X(1, ClearedParams, Ref) \
    X(2, CallParams, Ref) \
    X(3, FailedParams, Ref) \
    X(4, NetworkReachedParams, Ref) \
    X(5, OriginatedParams, Ref) \
    X(6, ServiceInitParams, Ref) \
    X(7, void, None) \
    X(8, ParkedParams, Ref) \
    X(9, DivertedParams, Ref) \
    X(10, HoldParams, Ref) \
    X(11, HoldParams, Ref) \
    X(12, RetrievedParams, Ref) \
    X(13, RetrievedParams, Ref) \
    X(14, RecordingParams, Ref) \
    X(15, CadChangedParams, Ref) \
    X(16, CadChangedParams, Ref) \
    X(17, StatusMsgParams, Ref) \
    X(18, ImMsgParams, Ref) \
    X(19, ImMsgHistoryParams, Ref) \
    X(20, ImMsgAckParams, Ref) \
    X(21, VelkCapabParams, Ref) \
    X(22, MsgFileParams, Ref) \
    X(23, MsgFileParams, Ref) \
    X(24, _NetworkErrParams, Ref) \
    X(25, _AssignParams, Ref) \
    X(26, AssignByCallParams, Ref) \
    X(27, _ErrorParams, Ref) \
    X(28, _FaxUpToDate, Ref) \
    X(29, _FaxQueuedParams, Ref) \
    X(30, _FaxSentDeleteParams, Ref) \
    X(31, _FaxTransmitStartedParams, Ref) \
    X(32, _FaxTransmitProgressParams, Ref) \
    X(33, _FaxTransmitCompletedParams, Ref) \
    X(34, _FaxTransmitScheduledParams, Ref) \
    X(35, _FaxTransmitFailedParams, Ref) \
    X(36, _FaxIncomingReadyParams, Ref) \
    X(37, _FaxIncomingUpdateParams, Ref) \
    X(38, _FaxIncomingDeleteParams, Ref) \
    X(39, _MailIncomingReadyParams, Ref) \
    X(40, _MailUpdateParams, Ref) \
    X(41, MailParams, Ptr) \
    X(42, MailParams, Ptr) \
    X(43, _MailboxUpToDateParams, Ref) \
    X(44, _MailboxNodeChanged, Ref) \
    X(45, AbEntry, Ref) \
    X(46, AbEntry, Ref) \
    X(47, _AbUserDeletedParams, Ref) \
    X(48, UserProfileParams, Ref) \
    X(49, LocationChangedParams, Ref) \
    X(50, EmergencyCall, Ref) \
    X(51, AgentLoginChangeParams, Ref) \
    X(52, AgentInfosParams, Ref) \
    X(53, AgentRoleAddedParams, Ref) \
    X(54, AgentInfoParams, Ref) \
    X(55, AgentRoleDeletedParams, Ref) \
    X(56, _UpdateLogParams, Ref) \
    X(57, void, None) \
    X(58, void, None) \
    X(59, void, None) \
    X(60, std::vector<LogRecord>, Ref) \
    X(61, void, None) \
    X(62, void, None) \
    X(63, std::vector<_BuddyRecord>, Ref) \
    X(64, _BuddyRecord, Ref) \
    X(65, std::string, Ref) \
    X(66, _GreetingInfoParams, Ref) \
    X(67, _GreetingInfoParams, Ref) \
    X(68, _GreetingInfoParams, Ref) \
    X(69, _MailSendParams, Ref) \
    X(70, _ParkInfoParams, Ref) \
    X(71, _ParkInfoParams, Ref) \
    X(72, _ParkDeletedParams, Ref) \
    X(73, void, None) \
    X(74, ScreenSharingTokenParams, Ref) \
    X(75, AsyncVideoRoomParams, Ref) \
    X(76, ScreenSharingParams, Ptr) \
    X(77, ScreenSharingParams, Ptr) \
    X(78, ScreenSharingParams, Ptr) \
    X(79, ScreenSharingParams, Ptr) \
    X(80, ImGroupUpdatedParams, Ref) \
    X(81, ImGroupRemovedParams, Ref) \
    X(82, ImGroupUserParams, Ptr) \
    X(83, ImGroupUserParams, Ptr) \
    X(84, ImGroupUserRemovedParams, Ref) \
    X(85, ImGroupsParams, Ref) \
    X(86, ImGroupUsersParams, Ref) \
    X(87, ImGroupConferenceChangedParams, Ref) \
    X(88, ImGroupConfParticipChangedParams, Ref) \
    X(89, ImGroupConfParticipChangedParams, Ref) \
    X(90, ImGroupConfSimpleParticipParams, Ref) \
    X(91, ImGroupConfParticipantsParams, Ref) \
    X(92, ImGroupConfSimpleParticipParams, Ref) \
    X(93, ImGroupActivity, Ref) \
    X(94, ChrStatusParams, Ref) \
    X(95, RuleChangedParams, Ref) \
    X(96, RuleDeletedParams, Ref) \
    X(97, RuleChangedParams, Ref) \
    X(98, RuleChangedParams, Ref) \
    X(99, RuleDeletedParams, Ref) \
    X(100, ConfServerInfoParams, Ref) \
    X(101, ConfChangedParams, Ref) \
    X(102, ConfChangedParams, Ref) \
    X(103, ConfDeletedParams, Ref) \
    X(104, ParticipChangedParams, Ref) \
    X(105, ParticipChangedParams, Ref) \
    X(106, DelParticipParams, Ref) \
    X(107, ConfIdParams, Ref) \
    X(108, ConfIdParams, Ref) \
    X(109, ConfAboutToStartParams, Ref) \
    X(110, ConfEndedParams, Ref) \
    X(111, VelkGroupsListChangedParams, Ref) \
    X(112, LogoutParams, Ref) \
    X(113, VmOnDeviceStateParams, Ref) \
    X(114, void, None) \
    X(115, GroupIdParam, Ref) \
    X(116, void, None) \
    X(117, GroupIdParam, Ref) \
    X(118, _PswChanged, Ref) \
    X(119, void, None) \
    X(120, ServiceListParams, Ref) \
    X(121, ServicePresenceParams, Ref) \
    X(122, _AgentStatus, Ref) \
    X(123, AgentForceLogoutParams, Ref) \
    X(124, CallGroupMembersEventData<CallGroupMember>, Ref) \
    X(125, CallGroupMembersEventData<CallGroupMember>, Ref) \
    X(126, CallGroupMembersEventData<std::string>, Ref) \
    X(127, CallGroupMembersEventData<CallGroupMemberStatus>, Ref) \
    X(128, WcGroupsReplies, Ref) \
    X(129, WcUserParams, Ref) \
    X(130, WcUserParams, Ref) \
    X(131, WcUserParams, Ref) \
    X(132, WcUserParams, Ref) \
    X(133, QueueMonitorChanges, Ref)

#define QUORVAN_EVENT_SLOT_COUNT 134

#define QUORVAN_EVENT_ROOTS(X) \
    X("DeliveredEvent", 0, DeliveredEvent, Generic, nullptr) \
    X("ConnectionClearedEvent", 1, ConnectionClearedEvent, Generic, nullptr) \
    X("EstablishedEvent", 2, EstablishedEvent, Generic, nullptr) \
    X("FailedEvent", 3, FailedEvent, Generic, nullptr) \
    X("NetworkReachedEvent", 4, NetworkReachedEvent, Generic, nullptr) \
    X("OriginatedEvent", 5, OriginatedEvent, Generic, nullptr) \
    X("ServiceInitiatedEvent", 6, ServiceInitiatedEvent, Generic, nullptr) \
    X("callParkInfo", 8, ParkedEvent, Generic, nullptr) \
    X("DivertedEvent", 9, DivertedEvent, Generic, nullptr) \
    X("HeldEvent", 10, HoldEvent, Generic, nullptr) \
    X("HoldEvent", 11, HoldEvent, Generic, nullptr) \
    X("RetrievedEvent", 12, RetrievedEvent, Generic, nullptr) \
    X("RetrieveEvent", 13, RetrievedEvent, Generic, nullptr) \
    X("RecordingStateEvent", 14, RecordingEvent, Generic, nullptr) \
    X("CADTemplateEvent", 15, CadChangedEvent, WithName, "CADTemplate") \
    X("CADValueListEvent", 16, CadChangedEvent, WithName, "CADValueList") \
    X("presence", 17, StatusMessageEvent, Generic, nullptr) \
    X("messageHist", 18, ServerMessageEvent, ChatMessage, nullptr) \
    X("message", 18, ServerMessageEvent, ChatMessage, nullptr) \
    X("messageHistChunks", 19, ServerMessageHistoryEvent, ChatHistory, nullptr) \
    X("messageAck", 20, ChatMsgAckEvent, Pending, nullptr) \
    X("velkCapabEvent", 21, VelkCapabEvent, Pending, nullptr) \
    X("MsgFileParamsEvent", 22, MsgFileParamsEvent, Pending, nullptr) \
    X("FileTransferParamsEvent", 23, FileTransferParamsEvent, Pending, nullptr) \
    X("AssignDeviceInfo", 25, AssignDeviceEvent, Generic, nullptr) \
    X("AssignDeviceByCallEvent", 26, AssignDeviceByCallEvent, Generic, nullptr) \
    X("CSTAErrorCode", 27, CstaErrorEvent, Generic, nullptr) \
    X("FaxBoxUpToDate", 28, FaxUpToDateEvent, Pending, nullptr) \
    X("FaxQueuedEvent", 29, FaxQueuedEvent, Pending, nullptr) \
    X("FaxSentDeleteEvent", 30, FaxSentDeleteEvent, Pending, nullptr) \
    X("FaxTransmissionStartedEvent", 31, FaxTransmissionStartedEvent, Pending, nullptr) \
    X("FaxTransmissionProgressEvent", 32, FaxTransmissionProgressEvent, Pending, nullptr) \
    X("FaxTransmissionCompletedEvent", 33, FaxTransmissionCompletedEvent, Pending, nullptr) \
    X("FaxTransmissionScheduledEvent", 34, FaxTransmissionScheduledEvent, Pending, nullptr) \
    X("FaxTransmitFailedEvent", 35, FaxTransmitFailedEvent, Pending, nullptr) \
    X("FaxIncomingReadyEvent", 36, FaxIncomingReadyEvent, Pending, nullptr) \
    X("FaxIncomingUpdateEvent", 37, FaxIncomingUpdateEvent, Pending, nullptr) \
    X("FaxIncomingDeleteEvent", 38, FaxIncomingDeleteEvent, Pending, nullptr) \
    X("MailIncomingReadyEvent", 39, MailIncomingReadyEvent, Pending, nullptr) \
    X("MailIncomingUpdateEvent", 40, MailUpdateEvent, Pending, nullptr) \
    X("MailTranscriptionReadyEvent", 41, MailTranscriptionReadyEvent, Pending, nullptr) \
    X("MailIncomingDeleteEvent", 42, MailDeleteEvent, Pending, nullptr) \
    X("MailboxUpToDateEvent", 43, MailboxUpToDateEvent, Pending, nullptr) \
    X("MailboxNodeChanged", 44, MailboxNodeChanged, Pending, nullptr) \
    X("AbAddUserEvent", 45, AbUserAddedEvent, Pending, nullptr) \
    X("AbUpdateUserEvent", 46, AbUserUpdatedEvent, Pending, nullptr) \
    X("AbDeleteUserEvent", 47, AbUserDeletedEvent, Pending, nullptr) \
    X("UserProfileUpdatedEvent", 48, UserProfileUpdatedEvent, Pending, nullptr) \
    X("LocationChangedEvent", 49, LocationChangedEvent, Pending, nullptr) \
    X("EmergencyCallEvent", 50, EmergencyCallEvent, Pending, nullptr) \
    X("AgentLoginChangeEvent", 51, AgentLoginChangedEvent, Generic, nullptr) \
    X("AgentsInfoEvent", 52, AgentInfosEvent, Generic, nullptr) \
    X("AgentAddEvent", 53, AgentRoleAddedEvent, Generic, nullptr) \
    X("AgentUpdateEvent", 54, AgentInfoUpdatedEvent, Generic, nullptr) \
    X("AgentDeleteEvent", 55, AgentRoleDeletedEvent, Generic, nullptr) \
    X("UpdateLogEvent", 56, UpdateLogEvent, Pending, nullptr) \
    X("UploadCurrentLogEvent", 57, void, WithoutParams, nullptr) \
    X("UploadDumpsLogEvent", 58, void, WithoutParams, nullptr) \
    X("UploadAllLogEvent", 59, void, WithoutParams, nullptr) \
    X("callloginfo", 60, CallLogEvent, Generic, nullptr) \
    X("CallLogUpToDateEvent", 61, void, WithoutParams, nullptr) \
    X("CallLogTimeoutEvent", 62, void, WithoutParams, nullptr) \
    X("contactList", 63, BuddiesEvent, Pending, nullptr) \
    X("contact", 64, BuddyAddedEvent, Pending, nullptr) \
    X("removeContact", 65, BuddyRemovedEvent, Pending, nullptr) \
    X("GreetingReadyEvent", 66, GreetInfoEvent, Pending, "GreetingReadyEvent") \
    X("GreetingActiveEvent", 67, GreetInfoEvent, Pending, "GreetingActiveEvent") \
    X("GreetingDeleteEvent", 68, GreetInfoEvent, Pending, "GreetingDeleteEvent") \
    X("MailSendEvent", 69, MailSendEvent, Pending, nullptr) \
    X("ParkAddedEvent", 70, ParkAddedEvent, Generic, nullptr) \
    X("ParkUpdatedEvent", 71, ParkUpdatedEvent, Generic, nullptr) \
    X("ParkDeletedEvent", 72, ParkDeletedEvent, Generic, nullptr) \
    X("ScreenSharingTokenEvent", 74, ScreenSharingTokenEvent, Pending, nullptr) \
    X("VideoRoomCreatedEvent", 75, VideoRooomCreatedEvent, Pending, nullptr) \
    X("StartScreenSharingEvent", 76, ScreenSharingStartedEvent, Pending, nullptr) \
    X("StopScreenSharingEvent", 77, ScreenSharingStoppedEvent, Pending, nullptr) \
    X("ImGroupStartScreenSharingEvent", 78, ImGroupScreenSharingStartedEvent, Pending, nullptr) \
    X("ImGroupStopScreenSharingEvent", 79, ImGroupScreenSharingStoppedEvent, Pending, nullptr) \
    X("ImGroupUpdated", 80, ImGroupUpdatedEvent, Pending, nullptr) \
    X("ImGroupRemoved", 81, ImGroupRemovedEvent, Pending, nullptr) \
    X("ImGroupUserAdded", 82, ImGroupUserAddedEvent, Pending, nullptr) \
    X("ImGroupUserUpdated", 83, ImGroupUserUpdatedEvent, Pending, nullptr) \
    X("ImGroupUserRemoved", 84, ImGroupUserRemovedEvent, Pending, nullptr) \
    X("ImGroupsEvent", 85, ImGroupsEvent, Pending, nullptr) \
    X("ImGroupUsersEvent", 86, ImGroupUsersEvent, Pending, nullptr) \
    X("ImGroupConferenceChanged", 87, ImGroupConferenceChangedEvent, Pending, nullptr) \
    X("ImGroupConfParticipAdded", 88, ImGroupConfParticipAddedEvent, Pending, nullptr) \
    X("ImGroupConfParticipUpdated", 89, ImGroupConfParticipUpdatedEvent, Pending, nullptr) \
    X("ImGroupConfParticipRemoved", 90, ImGroupConfParticipRemovedEvent, Pending, nullptr) \
    X("ImGroupConfParticipantsEvent", 91, ImGroupConfParticipantsEvent, Pending, nullptr) \
    X("ImGroupConfSpeakerChanged", 92, ImGroupConfSpeakerEvent, Pending, nullptr) \
    X("ImGroupActivityEvent", 93, ImGroupActivityEvent, Pending, nullptr) \
    X("ChrStatusChanged", 94, ChrStatusChangedEvent, Pending, nullptr) \
    X("ChrChanged", 95, ChrChangedEvent, Pending, nullptr) \
    X("ChrDeleted", 96, ChrDeletedEvent, Pending, nullptr) \
    X("VmNtfAdded", 97, VmNtfAddedEvent, Pending, nullptr) \
    X("VmNtfUpdated", 98, VmNtfUpdatedEvent, Pending, nullptr) \
    X("VmNtfDeleted", 99, VmNtfDeletedEvent, Pending, nullptr) \
    X("ConfServerInfoEvent", 100, ConfServerInfoEvent, Pending, nullptr) \
    X("ConfAddEvent", 101, ConfAddedEvent, Pending, nullptr) \
    X("ConfUpdEvent", 102, ConfUpdatedEvent, Pending, nullptr) \
    X("ConfDelEvent", 103, ConfDeletedEvent, Pending, nullptr) \
    X("ConfAddParticipEvent", 104, ParticipChangedEvent, Pending, nullptr) \
    X("ConfUpdParticipEvent", 105, ParticipChangedEvent, Pending, nullptr) \
    X("ConfDelParticipEvent", 106, ParticipDeletedEvent, Pending, nullptr) \
    X("ConfStartedEvent", 107, ConfStartedEvent, Pending, nullptr) \
    X("ConfExpiredEvent", 108, ConfExpiredEvent, Pending, nullptr) \
    X("ConfAboutStartEvent", 109, ConfAboutToStartEvent, Pending, nullptr) \
    X("ConfEndedEvent", 110, ConferenceEndedEvent, Pending, nullptr) \
    X("VELKGroupsListChangedEvent", 111, VelkGroupsListChangedEvent, Pending, nullptr) \
    X("Logout", 112, LogoutEvent, Pending, nullptr) \
    X("VmOnDeviceStateEvent", 113, VODStateEvent, Pending, nullptr) \
    X("imHistoryUpToDate", 114, void, WithoutParams, nullptr) \
    X("imHistoryGroupUpToDate", 115, ImHistGrUpToDateEvent, Pending, nullptr) \
    X("imGroupsUpToDate", 116, void, WithoutParams, nullptr) \
    X("imGroupUsersUpToDate", 117, ImGrUsrUpToDateEvent, Pending, nullptr) \
    X("DevicePswChanged", 118, PswChangedEvent, Pending, nullptr) \
    X("SpeedDialChangedEvent", 119, void, WithoutParams, nullptr) \
    X("ServiceListEvent", 120, ServiceListEvent, Pending, nullptr) \
    X("agentPresence", 121, ServicePresenceEvent, Pending, nullptr) \
    X("AgentReadyEvent", 122, AgentReadyEvent, Generic, nullptr) \
    X("AgentNotReadyEvent", 122, AgentNotReadyEvent, Generic, nullptr) \
    X("AgentLoggedOffEvent", 122, AgentLoggedOffEvent, Generic, nullptr) \
    X("AgentBusyEvent", 122, AgentBusyEvent, Generic, nullptr) \
    X("AgentWorkingAfterCallEvent", 122, AgentWorkingAfterCallEvent, Generic, nullptr) \
    X("AgentActiveEvent", 122, AgentActiveEvent, Generic, nullptr) \
    X("AgentOnThePhoneEvent", 122, AgentOnThePhoneEvent, Generic, nullptr) \
    X("AgentForcedLogoutEvent", 123, AgentForceLogoutEvent, Pending, nullptr) \
    X("CallGroupMembersAddedEvent", 124, CallGroupMembersEvent, Pending, nullptr) \
    X("CallGroupMembersUpdatedEvent", 125, CallGroupMembersEvent, Pending, nullptr) \
    X("CallGroupMembersDeletedEvent", 126, CallGroupMembersDeletedEvent, Pending, nullptr) \
    X("CallGroupMembersStatusChangedEvent", 127, CallGroupMembersStatusEvent, Pending, nullptr) \
    X("WcGroupsRepliesEvent", 128, WcGroupsRepliesEvent, Pending, nullptr) \
    X("WcUserAdded", 129, WcUserEvent, Pending, "WcUserAdded") \
    X("WcUserRemoved", 130, WcUserEvent, Pending, "WcUserRemoved") \
    X("extWebUserAdded", 131, WcUserEvent, Pending, "extWebUserAdded") \
    X("extWebUserRemoved", 132, WcUserEvent, Pending, "extWebUserRemoved") \
    X("QueueMonitorGroupSessionsUpdate", 133, QueueMonitorUpdateEvent, Pending, nullptr) \
    X("ablist", -1, void, AbList, nullptr)

#define QUORVAN_EVENT_ROOT_COUNT 139
// clang-format on
