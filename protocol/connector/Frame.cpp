/*
 * Builds frames and takes them apart again, and reads the root element name of an XML text.
 * MakeFrame writes the header that ReadFrameLength and ReadInvokeId read back, and FrameText
 * strips it to leave the body. The functions share no state.
 */
#include "protocol/connector/Frame.h"

#include "platform/HeapTrim.h"
#include "protocol/xml/XmlHelpers.h"

std::string MakeFrame(const std::string& body, int invokeId)
{
    const size_t total = body.size() + Frame::HeaderSize;
    std::string frame;
    frame.reserve(total);
    frame.push_back('\0');
    // A 300-byte body gives total 308, or 0x000134, so these three bytes are 00 01 34.
    frame.push_back(static_cast<char>((total >> 16) & 0xFF));
    frame.push_back(static_cast<char>((total >> 8) & 0xFF));
    frame.push_back(static_cast<char>(total & 0xFF));
    std::string id = std::to_string(invokeId);
    if (id.size() < 4)
        id.insert(0, 4 - id.size(), '0');
    frame.append(id, 0, 4);
    frame.append(body);
    return frame;
}

size_t ReadFrameLength(const char* data)
{
    // Plain char may be signed: without the cast a byte such as 0xF0 would turn negative and spoil
    // the higher bits of the length.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return (static_cast<size_t>(bytes[1]) << 16) | (static_cast<size_t>(bytes[2]) << 8) | bytes[3];
}

int ReadInvokeId(const std::string& frame)
{
    size_t position = 4;
    const size_t end = frame.size() < Frame::HeaderSize ? frame.size() : Frame::HeaderSize;
    while (position < end && (frame[position] == ' ' || frame[position] == '\t'))
        ++position;
    int id = 0;
    while (position < end && frame[position] >= '0' && frame[position] <= '9') {
        id = id * 10 + (frame[position] - '0');
        ++position;
    }
    return id;
}

std::string FrameText(const std::string& frame)
{
    if (frame.size() <= Frame::HeaderSize)
        return std::string();
    const size_t zero = frame.find('\0', Frame::HeaderSize);
    return frame.substr(Frame::HeaderSize, zero == std::string::npos ? std::string::npos : zero - Frame::HeaderSize);
}

void ReleaseFrame(std::string& frame)
{
    // Read before the swap, which leaves the string without the large storage.
    const bool large = frame.capacity() >= Frame::LargeSize;
    std::string().swap(frame);
    if (large)
        platform::HeapTrim::release();
}

std::string GetRootName(const std::string& xml)
{
    xmlDocPtr document = parseXml(xml);
    if (!document)
        return {};
    std::string name;
    // The name belongs to the document, so it is copied before xmlFreeDoc.
    if (const xmlNode* root = xmlDocGetRootElement(document))
        name = reinterpret_cast<const char*>(root->name);
    xmlFreeDoc(document);
    return name;
}
