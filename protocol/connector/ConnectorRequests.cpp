// The requests of the Connector: each builds its request, sends it, and
// reads the answer, on the dispatch thread (asynchronous requests) or on the
// caller's thread (synchronous ones).
#include "protocol/connector/Connector.h"

#include "protocol/connector/AssignDeviceRequest.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/ErrorMessage.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/GetAgentStateRequest.h"
#include "protocol/connector/LoginRequest.h"
#include "protocol/connector/MakeCallRequest.h"
#include "protocol/connector/MonitorStartRequest.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/connector/SetStatusRequest.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlSecretScope.h"

#include <ctime>
#include <exception>

size_t Connector::pendingCount()
{
    return m_requests.pendingCount();
}

size_t Connector::storedAnswerCount() const
{
    return m_requests.storedAnswerCount();
}

// Whoever takes an id here must finish with it: wait for the answer, or call forgetAnswer when the
// frame was not queued. On the connector thread the id was never marked as awaited, so the early
// returns there have nothing to forget.
int Connector::NextAwaitedInvokeId()
{
    // The connector thread reads the answers: it never waits for one, so
    // nothing is kept for it.
    return m_requests.nextInvokeId(!IsConnectorThread());
}

// The request that produced xml and the reader are separate objects: the first is done once its
// text exists, the second stays empty until the answer comes. Returns 1 when the frame was queued
// and 0 when it was not; what the server says reaches only the callback.
int Connector::SendAsync(const std::string& xml, const std::shared_ptr<Request>& reader,
                         const ConnectCallback& callback, bool throttled)
{
    const int id = NextInvokeId();
    AsyncPacketInfo info;
    info.callback = callback;
    info.time = std::time(nullptr);
    // The lambda holds the reader by value, so it lives as long as the pending entry, well past
    // this call. It holds the Connector as a bare pointer, so no entry may run its handler after
    // the Connector is gone.
    info.handler = [this, id, reader](AsyncPacketInfo& packet, const std::string& body) {
        OnAsyncResponse(packet, body, id, reader);
    };
    // The entry exists before the frame can leave, so the answer finds it.
    return m_requests.addAndSend(id, std::move(info), [&] { return WritePacket(xml, id, throttled); }) ? 1 : 0;
}

int Connector::Login(const wchar_t* userType, const wchar_t* platform, const wchar_t* version, const wchar_t* userName,
                     const wchar_t* password, int clientType, int serverType, int passwordMode, bool abNotify,
                     int loginCapab, int mediaCapab, bool forced, const wchar_t* dcmode,
                     const ConnectCallback& callback)
{
    // With no callback the outcome could not be delivered, so nothing is sent and no id is used
    // up.
    if (callback.empty())
        return -1;
    LoginRequest request(userType, platform, version, userName, password, clientType, serverType, passwordMode,
                         abNotify, loginCapab, mediaCapab, forced, dcmode);
    // The reader is a blank LoginRequest. The one that carries the password is local and ends with
    // this call, so the pending entry does not keep it for as long as the answer takes.
    return SendAsync(request.toXml(), std::make_shared<LoginRequest>(), callback, false);
}

int Connector::MonitorStart(const wchar_t* device, const ConnectCallback& callback, bool confEvents)
{
    if (callback.empty())
        return -1;
    MonitorStartRequest request;
    request.device = device ? device : L"";
    return SendAsync(request.monitorXml(confEvents), std::make_shared<MonitorStartRequest>(), callback, true);
}

// Tries the request's own reader first and falls back to the error reader when that one is missing
// or rejects the body. Either way it ends in a single Answer call, so the callback learns of a
// refusal as well as of a success.
void Connector::OnAsyncResponse(AsyncPacketInfo& info, const std::string& body, int invokeId,
                                const std::shared_ptr<Request>& reader)
{
    // Parsed once: the answer's reader takes the document, and a text that
    // is no XML fails the error reader too without a second report.
    ParsedText parsed(body);
    parsed.handOver();
    if (reader && reader->parseResponse(body)) {
        CSTAGeneralResponse* answer = reader->getResponse();
        answer->invokeId = invokeId;
        // Only a login answer carries the version. With 3 stored, an answer that says 5 stores 5,
        // while an answer without the attribute leaves 3 in place.
        if (const auto* login = dynamic_cast<const LoginResponse*>(answer)) {
            // An answer without "apiversion" reads as 0; the version in use stays.
            if (login->apiVersionPresent && login->apiVersion != m_serverApiVersion.load())
                m_serverApiVersion.store(login->apiVersion);
        }
        _AsyncResponseParams params;
        params.code = 0;
        // The callback gets the pointer that getResponse returned; it is neither copied nor freed
        // here. The reader must therefore stay alive until Answer returns, which the handler's
        // shared pointer sees to.
        params.response = answer;
        Answer(info, params);
        return;
    }
    OnErrorResponse(body, info);
}

// Code 0 means that the server's answer could be read, even if it is an error, so a callback has
// to look at the response to tell a refusal from a success. Code 5 with a null response means that
// neither reader understood the body.
void Connector::OnErrorResponse(const std::string& body, AsyncPacketInfo& info)
{
    ErrorMessage error;
    _AsyncResponseParams params;
    if (error.parseResponse(body)) {
        params.code = 0;
        params.response = error.getResponse();
    } else {
        params.code = 5;
        params.response = nullptr;
    }
    Answer(info, params);
}

// The limit is loaded on each call, so a changed value counts from the next wait on. True with an
// empty frame is possible: an answer did arrive but could not be stored, and ReadAnswer deals with
// that case.
bool Connector::WaitResponse(int invokeId, std::string& frame)
{
    return m_requests.waitAnswer(invokeId, frame, std::chrono::milliseconds(m_timeoutMs.load()));
}

// An error the server reported is still a valid answer: isError and valid are both set. If the
// body cannot be read, only valid is cleared, while isError and errorText keep their earlier
// values, so callers have to check valid first.
void Connector::ReadErrorAnswer(const std::string& body, CSTAGeneralResponse& answer)
{
    ErrorMessage error;
    bool accepted = false;
    try {
        accepted = error.parseResponse(body);
    } catch (const std::exception& failure) {
        LogLine(3) << "Exception reading an error answer: " << failure.what();
    }
    if (accepted) {
        answer.isError = true;
        answer.valid = true;
        answer.errorText = error.getResponse()->errorText;
    } else {
        LogLine(3) << "bad error message";
        answer.valid = false;
    }
}

// Returns true only when the request's own parser accepted the body. False covers both a reported
// error and an unreadable body, which answer.valid tells apart. Only the general fields of answer
// are set here; anything specific to a request must be copied by the caller from the request
// object.
template <typename LogRejected>
bool Connector::ReadAnswer(int invokeId, const std::string& frame, ResponseParser& request, CSTAGeneralResponse& answer,
                           const LogRejected& logRejected)
{
    if (frame.empty()) {
        // The answer came without memory to keep it: as an answer that
        // cannot be read.
        LogLine(3) << "Answer lost for want of memory, invokeId=" << invokeId;
        answer.valid = false;
        return false;
    }
    const std::string body = FrameText(frame);
    // Created before the parse and kept until the method returns, so it spans the request's parser
    // and the error reader alike.
    const XmlSecretScope secretScope(MayHoldSecrets(body));
    // As for an answer nobody waits for: one parse, one report.
    ParsedText parsed(body);
    parsed.handOver();
    bool accepted = false;
    // An exception counts as a rejection and does not leave the method, so the body still gets its
    // turn with the error reader and the caller still reaches ReleaseFrame.
    try {
        accepted = request.parseResponse(body);
    } catch (const std::exception& failure) {
        LogLine(3) << "Exception reading the answer, invokeId=" << invokeId << ": " << failure.what();
    }
    if (accepted) {
        answer.valid = true;
        answer.isError = false;
        return true;
    }
    logRejected();
    ReadErrorAnswer(body, answer);
    return false;
}

// Returns 0 when no answer came and also when one came that nobody could read; 1 covers a proper
// answer and a reported error. An unreadable answer thus ends as CstaErrorNoAnswer in syncResult,
// whereas MakeCall returns 1 for it and ends as CstaErrorBadAnswer.
int Connector::ProcessResponse(int invokeId, ResponseParser& request, CSTAGeneralResponse& answer)
{
    LogLine(1) << "ProcessResponse: invokeId=" << invokeId;
    std::string frame;
    const bool found = WaitResponse(invokeId, frame);
    // Runs after the wait has ended but before its result is checked, so a time-out counts here
    // too.
    if (m_chunkMode)
        AdaptChunkSize(0, invokeId);
    if (!found)
        return 0;
    const bool accepted = ReadAnswer(invokeId, frame, request, answer,
                                     [invokeId] { LogLine(2) << "Error parsing response with invokeId=" << invokeId; });
    ReleaseFrame(frame);
    if (accepted)
        return 1;
    return answer.valid ? 1 : 0;
}

// A synchronous request made on the connector thread can never see its
// answer: that thread is the one that reads it. A request that was not
// queued gets no answer either; its id is awaited no longer.
#define QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id, queued)                                                                 \
    if (IsConnectorThread()) {                                                                                         \
        LogLine(3) << "Synchronous request on the connector thread gets no answer, invokeId=" << (id);                 \
        return 0;                                                                                                      \
    }                                                                                                                  \
    if (!(queued)) {                                                                                                   \
        m_requests.forgetAnswer(id);                                                                                   \
        return 0;                                                                                                      \
    }

// Waits by itself instead of through ProcessResponse, so the chunk size is not adapted, and any
// answer that arrives gives 1, readable or not. The caller has to look at answer->valid and
// answer->isError.
int Connector::MakeCall(const wchar_t* callingDevice, const wchar_t* calledNumber, const wchar_t* group,
                        const wchar_t* callerId, const wchar_t* callerName, MakeCallResponse* answer)
{
    if (!answer)
        return -1;
    MakeCallRequest request(callingDevice, calledNumber, group, callerId, callerName);
    const int id = NextAwaitedInvokeId();
    // The frame is queued before the thread is checked. On the connector thread the request
    // therefore still goes out, and only its answer is given up.
    const bool queued = WritePacket(request.toXml(), id, false);
    QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id, queued)
    std::string frame;
    if (!WaitResponse(id, frame))
        return 0;
    if (ReadAnswer(id, frame, request, *answer, [] { LogLine(2) << "Error parsing make call response"; })) {
        const MakeCallResponse* parsed = request.getMakeCallResponse();
        answer->callID = parsed->callID;
        answer->deviceID = parsed->deviceID;
        // This is the caller's own number, not one the server sent: dialling "204" gives "204"
        // here whatever the answer holds, and a null number gives an empty text.
        answer->calledDevice = toUtf8(calledNumber ? std::wstring(calledNumber) : std::wstring());
    }
    ReleaseFrame(frame);
    return 1;
}

// Does without the macro because a frame that was not queued must still reach the copying at the
// end. Only a null answer and the connector thread leave early, with the caller's fields
// untouched.
int Connector::GetAgentState(const wchar_t* device, const wchar_t* group, GetAgentStateResponse* answer)
{
    if (!answer)
        return -1;
    GetAgentStateRequest request(device, group);
    const int id = NextAwaitedInvokeId();
    const bool queued = WritePacket(request.toXml(), id, false);
    int result = 0;
    if (IsConnectorThread()) {
        LogLine(3) << "Synchronous request on the connector thread gets no answer, invokeId=" << id;
        return 0;
    }
    if (queued)
        result = ProcessResponse(id, request, *answer);
    else
        m_requests.forgetAnswer(id);
    // Copied whatever the result. After a failed send or a time-out these are the values of a
    // request that has parsed nothing, so the caller's old values do not survive.
    const GetAgentStateResponse* parsed = request.getAgentStateResponse();
    answer->readyState = parsed->readyState;
    answer->presence = parsed->presence;
    answer->roles = parsed->roles;
    return result;
}

int Connector::AssignDevice(const char* deviceType, const char* deviceId, const char* mode, CSTAGeneralResponse* answer)
{
    if (!answer)
        return -1;
    AssignDeviceRequest request(deviceType, deviceId, mode);
    const int id = NextAwaitedInvokeId();
    const bool queued = WritePacket(request.toXml(), id, false);
    QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id, queued)
    return ProcessResponse(id, request, *answer);
}

#undef QUORVAN_REFUSE_ON_CONNECTOR_THREAD

// Nobody waits for this answer, so a plain id is enough and the call also works on the connector
// thread. 1 says only that the frame was queued, not that the server accepted the status.
int Connector::SetStatus(const wchar_t* status, bool automatic)
{
    SetStatusRequest request(status, automatic);
    const int id = NextInvokeId();
    return WritePacket(request.toXml(), id, false) ? 1 : -1;
}
