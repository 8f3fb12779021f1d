/*
 * Writes the login message as XML text and reads the server's answer into the response object that
 * the request owns. The long constructor turns the caller's numbers into words and the password
 * into its encoded form, so toXml only has to join fields that are ready. parseResponse picks a
 * branch by the root element and fills the answer in place. It uses nothing that toXml or the long
 * constructor set, so a default-built instance can read an answer.
 */
#include "protocol/connector/LoginRequest.h"

#include "protocol/connector/PasswordEncoding.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

namespace {

// A std::wstring must not be built from a null pointer, so null becomes the empty text here.
std::wstring wide(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

struct BitWord
{
    int32_t bit;
    const char* word;
};

// Written in this order; media bit 2 comes before bit 1.
const BitWord kCapabilities[] = {
    {1, "Audio"},    {2, "Video"},          {4, "Im"},          {8, "911Support"},  {16, "BinIm"},
    {32, "WebChat"}, {64, "ScreenSharing"}, {128, "VideoConf"}, {256, "SchedConf"}, {512, "HttpFileTransfer"}};
const BitWord kMediaCapabilities[] = {{2, "Voicemail"}, {1, "Fax"}, {4, "CallRec"}};

// Joins the words of the set bits in table order, not in numeric order: with kMediaCapabilities, 7
// gives "Voicemail|Fax|CallRec". Bits without an entry add nothing, and 0 gives the empty text.
template <size_t N> std::string wordList(int32_t bits, const BitWord (&table)[N])
{
    std::string list;
    for (const BitWord& entry : table) {
        if (bits & entry.bit) {
            if (!list.empty())
                list += "|";
            list += entry.word;
        }
    }
    return list;
}

// An empty value yields no text at all, so the attribute is left out rather than sent empty. The
// caller writes the blanks between attributes.
std::string attribute(const char* name, const std::wstring& value)
{
    if (value.empty())
        return std::string();
    return std::string(name) + "=\"" + escapeXmlWide(value) + "\"";
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// False when the path finds no node, or when its first node is something other than an element.
bool selects(const XPathContextHolder& context, const char* path)
{
    XPathObjectHolder result(path, context);
    xmlNodePtr node = result.node(0);
    return node && node->type == XML_ELEMENT_NODE;
}

} // namespace

LoginRequest::LoginRequest()
    : Request(std::make_unique<LoginResponse>())
{}

LoginRequest::LoginRequest(const wchar_t* type_, const wchar_t* platform_, const wchar_t* version_,
                           const wchar_t* userName_, const wchar_t* password_, int32_t clientType_, int32_t serverType_,
                           int32_t passwordMode, bool abNotify_, int32_t loginCapab_, int32_t mediaCapab_, bool forced_,
                           const wchar_t* dcmode_)
    : Request(std::make_unique<LoginResponse>())
    , type(wide(type_))
    , platform(wide(platform_))
    , version(wide(version_))
    , userName(wide(userName_))
    , abNotify(abNotify_)
    , loginCapab(loginCapab_)
    , mediaCapab(mediaCapab_)
    , forced(forced_)
    , dcmode(wide(dcmode_))
{
    // An unsupported number leaves clientType empty, just as 0 does, and toXml then omits the
    // attribute.
    switch (clientType_) {
    case 0:
        break;
    case 1:
        clientType = L"Mobile";
        break;
    case 2:
        clientType = L"Desktop";
        break;
    case 3:
        clientType = L"CRM";
        break;
    default:
        LogLine(1) << "Unsupported clientType=" << clientType_;
        break;
    }
    switch (serverType_) {
    case 0:
        break;
    case 1:
        serverType = L"SMS";
        break;
    default:
        LogLine(1) << "Unsupported serverType=" << serverType_;
        break;
    }
    // Encoded once, here: the object keeps only the encoded form, and toXml does no more than
    // escape it.
    encodePassword(wide(password_), passwordMode);
}

LoginRequest::~LoginRequest() = default;

void LoginRequest::encodePassword(const std::wstring& plain, int32_t mode)
{
    switch (mode) {
    case PasswordPlain:
        password = toUtf8(plain);
        break;
    case PasswordDigest:
        password = sha1Base64(plain);
        break;
    case PasswordBase64: {
        const std::string utf8 = toUtf8(plain);
        // The blank stays even for an empty password, so this mode never gives an empty text.
        // "abc" becomes a blank, "YWJj" and the line feed that base64Encode adds.
        password = " ";
        if (!utf8.empty())
            password += base64Encode(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
        break;
    }
    // An unknown mode leaves password as it was, which is empty when called from the constructor.
    default:
        break;
    }
}

std::string LoginRequest::toXml()
{
    // The blanks around empty attributes are part of what the server has
    // always received; keep them.
    std::string xml;
    xml += "<loginRequest type=\"" + escapeXmlWide(type) + "\" ";
    xml += attribute("platform", platform);
    xml += " version=\"" + escapeXmlWide(version) + "\" abNotify=\"" + boolText(abNotify) + "\" ";
    xml += attribute("clientType", clientType);
    xml += " ";
    xml += attribute("serverType", serverType);
    // Unlike the optional attributes, both capability lists are written even when no bit is set,
    // then as "". A loginCapab of 5 gives "Audio|Im".
    xml += " loginCapab=\"" + wordList(loginCapab, kCapabilities) + "\"";
    xml += " mediaCapab=\"" + wordList(mediaCapab, kMediaCapabilities) + "\"";
    xml += std::string(" forced=\"") + boolText(forced) + "\"";
    xml += " apiVersion=\"" + std::to_string(kApiVersion) + "\" ";
    xml += attribute("dcmode", dcmode);
    xml += "><userName>" + escapeXmlWide(userName) + "</userName>";
    // The password is a narrow string by now, hence escapeXml and not the wide form. A plain
    // password may contain "&" or "<", which would otherwise break the XML.
    xml += "<pwd>" + escapeXml(password) + "</pwd></loginRequest>";
    return xml;
}

bool LoginRequest::parseResponse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document)
        return false;
    // Both constructors hand a LoginResponse to the base class, which is why the pointer is
    // dereferenced without a check.
    LoginResponse& answer = *getLoginResponse();
    xmlXPathContextPtr ctx = document.xpathContext();

    // The element name is compared letter for letter, so this spelling must stay or successful
    // logins would no longer be recognised.
    if (selects(document.context(), "/loginResponce")) {
        const char* root = "/loginResponce";
        answer.resultText = xpathValue(root, ctx);
        answer.code = parseIntAtoi(xpathAttribute(root, "Code", ctx));
        answer.ext = xpathAttribute(root, "ext", ctx);
        const std::string api = xpathAttribute(root, "apiversion", ctx);
        answer.apiVersion = parseIntAtoi(api);
        // Presence is judged by the text, because an explicit "0" also parses to 0. An empty
        // attribute counts as absent.
        answer.apiVersionPresent = !api.empty();
        answer.sn = xpathAttribute(root, "sn", ctx);
        answer.userId = xpathAttribute(root, "userId", ctx);
        answer.softPhonePwd = xpathAttribute(root, "softPhonePwd", ctx);
        answer.proto = xpathAttribute(root, "proto", ctx);
        answer.velkPort = parseIntAtoi(xpathAttribute(root, "velkport", ctx));
        answer.wwwUuid = xpathAttribute(root, "wwwUuid", ctx);
        // Needs apiVersion from above, so the order matters: 19 reads maxFTFileSizeMb, while 18 or
        // an absent version reads maxMsgFileSizeMb. There is no fallback from one name to the
        // other.
        answer.maxFileSizeMb =
            parseIntAtoi(xpathAttribute(root, answer.apiVersion >= 19 ? "maxFTFileSizeMb" : "maxMsgFileSizeMb", ctx));
        const std::string capabilities = xpathAttribute(root, "velkCapab", ctx);
        // Finds "sms" anywhere in the text, in lower case only.
        if (capabilities.find("sms") != std::string::npos)
            answer.smsCapable = true;
        // Only the exact text "true" counts; "1", "True" or an absent attribute gives false.
        answer.canMonitor = xpathAttribute(root, "canMonitor", ctx) == "true";
        answer.screenSharingServerUrl = xpathAttribute(root, "screenSharingServerUrl", ctx);
        answer.screenSharingServerPort = parseIntAtoi(xpathAttribute(root, "screenSharingServerPort", ctx));
        answer.screenSharingTokenString = xpathAttribute(root, "screenSharingTokenString", ctx);
        answer.screenSharingTokenCounter = parseIntAtoi(xpathAttribute(root, "screenSharingTokenCounter", ctx));
        return true;
    }
    if (selects(document.context(), "/loginFailed")) {
        const char* root = "/loginFailed";
        const std::string reason = xpathValue(root, ctx);
        // A refusal is still an answer that was read, so this branch returns true as well. Callers
        // have to look at isError to tell it from a success.
        answer.isError = true;
        answer.errorText = reason;
        answer.resultText = reason;
        answer.code = parseIntAtoi(xpathAttribute(root, "Code", ctx));
        const std::string api = xpathAttribute(root, "apiversion", ctx);
        answer.apiVersion = parseIntAtoi(api);
        answer.apiVersionPresent = !api.empty();
        return true;
    }
    return false;
}

LoginResponse* LoginRequest::getLoginResponse() const
{
    // The request keeps ownership, so the pointer must not outlive it or be deleted.
    return dynamic_cast<LoginResponse*>(response.get());
}
