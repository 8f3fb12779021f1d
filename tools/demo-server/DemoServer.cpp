/*
 * Plays a small telephony server for a client: it answers the client's XML requests and, once a
 * monitor is started, sends the events of made-up incoming calls. Requests reach answer() through
 * the responder given to FakeServer, while a thread of the server's own runs run(), which calls
 * playCall() to move the current call on by one step whenever it is due. The two sides meet in the
 * monitoring flag, monitor reference, phase and due time, all guarded by m_mutex. A monitor start
 * sets the calls going; a login, a logout or a failed send stops them. Log lines have a lock of
 * their own, which is taken last.
 */
#include "tools/demo-server/DemoServer.h"

#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "tools/fakeserver/FakeServer.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Makes text fit for both element content and quoted attribute values. Each input character is
// looked at once, so the ampersand of an entity just written is not escaped again: R&D grows by
// four characters, however many entities surround it. Bytes of multi-byte UTF-8 characters fall to
// the default case and pass unchanged.
std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// What the server needs to know of a request.
struct RequestFacts
{
    // Stays false when the body does not parse or has no root element; the strings are then empty
    // and answer() gives no reply.
    bool parsed = false;
    std::string root;
    std::string user;   // login
    std::string device; // monitor start
    std::string status; // presence
};

// Searches depth first through the node, its descendants and its following siblings, so the first
// match in document order wins at whatever depth it lies. A null node, as an empty element has for
// its children, ends the search with null.
const xmlNode* findElement(const xmlNode* node, const char* name)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0)
            return node;
        if (const xmlNode* found = findElement(node->children, name))
            return found;
    }
    return nullptr;
}

// Copies what it needs into strings, because the node pointers die with the document at the end of
// this function. The user and device are looked for anywhere below the root, the status on the
// root itself.
RequestFacts readRequest(const std::string& body)
{
    RequestFacts facts;
    // The client's own parse: a request with a document type is refused too.
    const XmlDocHolder doc(body);
    if (!doc)
        return facts;
    if (const xmlNode* root = xmlDocGetRootElement(doc.get())) {
        facts.parsed = true;
        facts.root = reinterpret_cast<const char*>(root->name);
        facts.user = nodeText(findElement(root->children, "userName"));
        facts.device = nodeText(findElement(root->children, "deviceObject"));
        facts.status = nodeAttribute(root, "status");
    }
    return facts;
}

// Where the call ids of a new server start. A client keeps a call's start
// until the call's clearing, so one that stays up while the server restarts
// must never see an earlier call's id again. The clock in milliseconds grows
// faster than any run plays calls; within one process each server also
// takes a block of its own above the previous one's.
std::uint64_t newCallIdBase()
{
    static std::mutex mutex;
    static std::uint64_t nextFree = 0;
    constexpr std::uint64_t Block = 1000000;
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::lock_guard<std::mutex> lock(mutex);
    // A clock set before 1970 counts as 0 instead of wrapping to a huge unsigned number. Two
    // servers made at 5000000 ms get 5000000 and 6000000: the second finds nextFree ahead of the
    // clock and takes that.
    const std::uint64_t base = std::max(static_cast<std::uint64_t>(std::max<long long>(now, 0)), nextFree);
    nextFree = base + Block;
    return base;
}

} // namespace

// If the port can't be opened, construction ends without a responder or a thread, and the object
// is only good for asking isListening(). Otherwise the responder is in place before the thread
// that plays calls starts.
DemoServer::DemoServer(const Options& options)
    : m_options(options)
    , m_callIdBase(newCallIdBase())
{
    FakeServer::Options serverOptions;
    serverOptions.port = options.port;
    m_server.reset(new FakeServer(serverOptions));
    if (!m_server->isListening())
        return;
    // Runs for each request frame. The request is logged with its password masked, and before
    // answer() is called, so the log keeps the order of events. An empty result means that no
    // reply is sent.
    m_server->setResponder([this](const FakeServer::Frame& frame) -> std::optional<std::string> {
        report("received " + std::to_string(frame.invokeId) + ": " + maskPassword(frame.body));
        std::optional<std::string> reply = answer(frame.body);
        if (reply)
            report("sent " + std::to_string(frame.invokeId) + ": " + *reply);
        return reply;
    });
    m_thread = std::thread([this] { run(); });
}

// The order matters: the thread uses m_server, so it is joined before the server is destroyed, and
// the server is destroyed while the mutexes and state that its responder uses still exist.
DemoServer::~DemoServer()
{
    {
        // Setting the flag under the lock keeps run() from missing the wake-up between testing
        // m_stop and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

bool DemoServer::isListening() const
{
    return m_server->isListening();
}

int DemoServer::port() const
{
    return m_server->port();
}

// Chooses the reply by the exact name of the root element. Parsing needs no shared state and is
// done before the lock is taken; everything after it reads or changes the state that playCall()
// works on. Input that isn't XML and a logout get no reply, an unknown request gets an error reply
// naming it.
std::optional<std::string> DemoServer::answer(const std::string& request)
{
    const RequestFacts facts = readRequest(request);
    if (!facts.parsed) {
        report("not XML, no answer");
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (facts.root == "loginRequest") {
        // Any user and password will do; a new login ends what the previous one monitored.
        m_user = facts.user;
        m_monitoring = false;
        m_phase = Phase::Idle;
        return "<loginResponce Code=\"0\" ext=\"" + escape(m_device) + "\" apiversion=\"11\" userId=\"" +
               escape(m_user) + "\" canMonitor=\"true\">Login successful</loginResponce>";
    }
    if (facts.root == "MonitorStart") {
        // A monitor start that names no device keeps the one from before.
        if (!facts.device.empty())
            m_device = facts.device;
        // The new reference is how playCall() notices that a step it was sending belongs to an
        // earlier monitor. A call in progress is dropped without a cleared event, but m_call runs
        // on, so the next call gets a fresh id.
        ++m_monitorRef;
        m_monitoring = true;
        m_phase = Phase::Idle;
        m_due = std::chrono::steady_clock::now() + m_options.firstCall;
        return std::string(Declaration) + "<MonitorStartResponse><monitorCrossRefID>" + std::to_string(m_monitorRef) +
               "</monitorCrossRefID></MonitorStartResponse>";
    }
    if (facts.root == "GetAgentState")
        return std::string(Declaration) + "<GetAgentStateResponse><readyState>true</readyState>"
                                          "<presence>Available</presence><agentStateList rowCount=\"0\"/>"
                                          "</GetAgentStateResponse>";
    if (facts.root == "AssignDevice")
        return std::string(Declaration) + "<AssignDeviceResponse/>";
    if (facts.root == "presence")
        return std::string(Declaration) + "<presence status=\"" + escape(facts.status) + "\" from=\"0\"/>";
    if (facts.root == "keepalive")
        return std::string("<keepalive/>");
    if (facts.root == "logout") {
        m_monitoring = false;
        m_phase = Phase::Idle;
        return std::nullopt;
    }
    return std::string(Declaration) +
           "<CSTAErrorCode><privateErrorCode>Not supported by the demo server: " + escape(facts.root) +
           "</privateErrorCode></CSTAErrorCode>";
}

const DemoServer::Caller& DemoServer::callerOf(int n)
{
    static const Caller callers[] = {
        {"+4930123456", "Ada Lindqvist", "Marrowfield Textiles"},
        {"+441632960123", "Ben Okafor", "Brindle & Oak Joinery"},
        {"0301234567", "Chiara Rossi", "Vantrellow Cartage"},
    };
    // Calls take the callers in turn: 1, 2 and 3 give the entries 0, 1 and 2, and call 4 starts
    // over at 0. Numbers below 1 count as 1, which keeps the index from going negative.
    return callers[static_cast<size_t>(std::max(n, 1) - 1) % (sizeof callers / sizeof callers[0])];
}

// Depends on n alone within one server, so the ringing, answered and cleared events of a call
// carry the same id. Call numbers up to 999999 stay inside the block that newCallIdBase() set
// aside.
std::string DemoServer::callIdOf(int n) const
{
    return std::to_string(m_callIdBase + static_cast<std::uint64_t>(std::max(n, 0)));
}

std::string DemoServer::globalCallIdOf(int n) const
{
    // The call id's low 19 bits as the call group: distinct for half a
    // million calls in a row, and a positive number in the client's decimal
    // form, which takes the group's 20th bit for a sign.
    const std::uint64_t id = m_callIdBase + static_cast<std::uint64_t>(std::max(n, 0));
    char text[32];
    // The mask leaves at most 7FFFF, which fits the five hex digits. An id of 524289, hex 80001,
    // gives 00001-01-00001-001.
    std::snprintf(text, sizeof text, "00001-01-%05X-001", static_cast<unsigned>(id & 0x7FFFF));
    return text;
}

// Takes m_mutex itself to copy the state, as the other two event builders do, so a caller must not
// hold it. The caller's number goes in unescaped, which works as long as the table holds just
// digits and plus signs there.
std::string DemoServer::deliveredEvent(int n) const
{
    std::string device;
    std::string user;
    int ref;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_device;
        user = m_user;
        ref = m_monitorRef;
    }
    const Caller& caller = callerOf(n);
    const std::string globalId = globalCallIdOf(n);
    // The client takes a call's global id from globalOrigCallID.
    return std::string(Declaration) + "<DeliveredEvent><monitorCrossRefID>" + std::to_string(ref) +
           "</monitorCrossRefID><connection><callID>" + callIdOf(n) + "</callID><deviceID>" + escape(device) +
           "</deviceID><globalCallID>" + globalId + "</globalCallID><globalOrigCallID>" + globalId +
           "</globalOrigCallID></connection><alertingDevice><deviceIdentifier>" + escape(device) +
           "</deviceIdentifier></alertingDevice><alertingDisplayName>" + escape(user) +
           "</alertingDisplayName><callingDevice><deviceIdentifier>" + caller.number +
           "</deviceIdentifier><addressSpace>Number</addressSpace></callingDevice><callingDisplayName>" +
           escape(caller.name) + "</callingDisplayName><calledDevice><deviceIdentifier>" + escape(device) +
           "</deviceIdentifier></calledDevice><cause>newCall</cause><state>Alerting</state>"
           "<direction>Incoming</direction><cmdsAllowed><cmd>Answer</cmd><cmd>Disconnect</cmd></cmdsAllowed>"
           "<callTypeFlags>128</callTypeFlags><cadList><cad name=\"Customer\" type=\"string\">" +
           escape(caller.customer) + "</cad></cadList></DeliveredEvent>";
}

// Repeats the call id and global id of the ringing event for the same n, which ties the two
// together, and now offers Disconnect and Hold as commands.
std::string DemoServer::establishedEvent(int n) const
{
    std::string device;
    int ref;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_device;
        ref = m_monitorRef;
    }
    const Caller& caller = callerOf(n);
    const std::string globalId = globalCallIdOf(n);
    return std::string(Declaration) + "<EstablishedEvent><monitorCrossRefID>" + std::to_string(ref) +
           "</monitorCrossRefID><establishedConnection><callID>" + callIdOf(n) + "</callID><deviceID>" +
           escape(device) + "</deviceID><globalCallID>" + globalId + "</globalCallID><globalOrigCallID>" + globalId +
           "</globalOrigCallID></establishedConnection><answeringDevice><deviceIdentifier>" + escape(device) +
           "</deviceIdentifier></answeringDevice><callingDevice><deviceIdentifier>" + caller.number +
           "</deviceIdentifier><addressSpace>Number</addressSpace></callingDevice><callingDisplayName>" +
           escape(caller.name) +
           "</callingDisplayName><cause>normal</cause><state>Connected</state>"
           "<direction>Incoming</direction><cmdsAllowed><cmd>Disconnect</cmd><cmd>Hold</cmd></cmdsAllowed>"
           "<callTypeFlags>128</callTypeFlags><cadList><cad name=\"Customer\" type=\"string\">" +
           escape(caller.customer) + "</cad></cadList></EstablishedEvent>";
}

// Names the caller's number as the releasing device: in the demo it is the calling side that hangs
// up. The call is identified by its call id alone here.
std::string DemoServer::clearedEvent(int n) const
{
    std::string device;
    int ref;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_device;
        ref = m_monitorRef;
    }
    return std::string(Declaration) + "<ConnectionClearedEvent><monitorCrossRefID>" + std::to_string(ref) +
           "</monitorCrossRefID><droppedConnection><callID>" + callIdOf(n) + "</callID><deviceID>" + escape(device) +
           "</deviceID></droppedConnection><releasingDevice><deviceIdentifier>" + callerOf(n).number +
           "</deviceIdentifier></releasingDevice><cause>normalClearing</cause></ConnectionClearedEvent>";
}

// Replaces the content of the pwd element by three stars, so neither the password nor its length
// shows in the log. Without a closing tag there is no telling where the password ends, and the
// rest of the request is cut off.
std::string DemoServer::maskPassword(const std::string& request)
{
    const size_t open = request.find("<pwd>");
    if (open == std::string::npos)
        return request;
    // Skips the five characters of the opening tag.
    const size_t start = open + 5;
    const size_t close = request.find("</pwd>", start);
    if (close == std::string::npos)
        return request.substr(0, start) + "***";
    return request.substr(0, start) + "***" + request.substr(close);
}

// Called from the responder and from the playing thread, so the lock keeps log calls from
// overlapping. playCall() calls it while holding m_mutex; the log function must therefore not do
// anything that waits for m_mutex.
void DemoServer::report(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (m_options.log)
        m_options.log(line);
}

void DemoServer::run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        // Frames were reported by the responder; taking them keeps the queue short.
        while (m_server->waitForFrame(std::chrono::milliseconds(0))) {
        }
        playCall();
        std::unique_lock<std::mutex> lock(m_mutex);
        // Sleeps up to 50 ms between looks at the due time, so a step may come that much late. A
        // stop requested since the check above is seen at once, as the condition is tested before
        // sleeping.
        m_wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_stop; });
    }
}

// Does at most one step of the cycle from Idle to Ringing to Talking and back. It copies the state
// under the lock, builds and sends the event without it, then locks again to record the step. The
// lock has to be free in between because the event builders take it themselves and requests may
// need it meanwhile.
void DemoServer::playCall()
{
    Phase phase;
    int call;
    int ref;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_monitoring || std::chrono::steady_clock::now() < m_due)
            return;
        phase = m_phase;
        // The number is used up even if the send fails or the step is discarded, so a later call
        // doesn't reuse its id.
        if (phase == Phase::Idle)
            ++m_call;
        call = m_call;
        ref = m_monitorRef;
    }
    std::string body;
    std::string what;
    if (phase == Phase::Idle) {
        body = deliveredEvent(call);
        what = "demo call " + std::to_string(call) + " from " + callerOf(call).number + " rings";
    } else if (phase == Phase::Ringing) {
        body = establishedEvent(call);
        what = "demo call " + std::to_string(call) + " answered";
    } else {
        body = clearedEvent(call);
        what = "demo call " + std::to_string(call) + " cleared";
    }
    const bool sent = m_server->sendEvent(body);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both tests are needed: a login or logout clears the flag but leaves the reference, while a
    // monitor start after it sets the flag again and changes the reference. Going on would move
    // the new monitor's first call to Ringing without its ever having rung.
    if (ref != m_monitorRef || !m_monitoring)
        return; // a new login or monitor start came in meanwhile
    if (!sent) {
        report("no client connected: the demo call stops until the next monitor start");
        m_monitoring = false;
        m_phase = Phase::Idle;
        return;
    }
    report(what);
    report("sent 9999: " + body);
    const auto now = std::chrono::steady_clock::now();
    switch (phase) {
    case Phase::Idle:
        m_callStart = now;
        m_phase = Phase::Ringing;
        m_due = now + m_options.ringing;
        break;
    case Phase::Ringing:
        m_phase = Phase::Talking;
        m_due = now + m_options.talking;
        break;
    case Phase::Talking:
        m_phase = Phase::Idle;
        // The interval runs from one ring to the next, not from the clearing. With 5 s of ringing,
        // 20 s of talking and an interval of 60 s, the next call is due about 35 s from here; with
        // an interval of 10 s it is due at once.
        m_due = std::max(now, m_callStart + m_options.callInterval);
        report("next demo call in " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_due - now).count()) + " s");
        break;
    }
}
