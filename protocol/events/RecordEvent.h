#pragma once

#include "protocol/events/EventParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

// The texts of one field, read the way every record event reads them.
namespace RecordText {

// The text of the first element path selects; for "element/@name" the named
// attribute of that element. A miss writes the XPath readers' log line.
std::string read(const char* path, xmlXPathContextPtr context);
// The server's numbers: atoi's prefix rules, saturating.
int32_t number(const std::string& text);
// The OR of the call-command bits of every element path selects.
int32_t commandBits(const char* path, xmlXPathContextPtr context);

// A root path and one field's path joined; no allocation for usual lengths.
class FieldPath
{
public:
    explicit FieldPath(const char* root);
    const char* join(const char* field);

private:
    const char* m_root;
    size_t m_rootLength;
    char m_buffer[256];
    std::string m_long;
};

} // namespace RecordText

// An event that is a record filled from texts under one root path: the class
// names the record, the root path and a field table, and the one parse below
// reads them all. Text that is no XML leaves the record as constructed and
// counts as parsed.
//
//     class ParkDeletedEvent : public RecordEvent<_ParkDeletedParams>
//     {
//     public:
//         ParkDeletedEvent();
//     private:
//         static const Field fields[];
//     };
//     // .cpp: the table, then the constructor (it needs the table's size)
//     const ParkDeletedEvent::Field ParkDeletedEvent::fields[] = {
//         {"channelId", readText<&_ParkDeletedParams::channelId>}};
//     ParkDeletedEvent::ParkDeletedEvent() : RecordEvent("/ParkDeletedEvent/", fields) {}
template <typename Record> class RecordEvent : public EventParser
{
public:
    using Params = Record;

    // One field: its path under the root path, the reader that stores its
    // text, and whether parse fails when the text is empty.
    struct Field
    {
        const char* path;
        // False when the text was empty.
        bool (*read)(Record& record, const char* path, xmlXPathContextPtr context);
        bool required = false;
    };
    static constexpr bool Required = true;

    // The order the fields are read in, which is also the order of their
    // miss lines.
    enum class Order
    {
        // Ascending byte order of the paths: a field table is an ordered map
        // keyed by path, whatever order the table is written in.
        ByPath,
        // As listed: the event reads a fixed sequence of paths, and a reader
        // may look at what an earlier one stored.
        Listed
    };
    static constexpr size_t MaxFields = 64;

    // False when a required field was empty, or as finish() decides.
    bool parse(const std::string& xml) override
    {
        bool ok = true;
        readDocument(xml, [this, &ok](xmlXPathContextPtr context) {
            beforeFields(context);
            unsigned char order[MaxFields];
            visitOrder(order);
            RecordText::FieldPath path(root());
            for (size_t i = 0; i < m_fieldCount; ++i) {
                const Field& field = m_fields[order[i]];
                if (!field.read(m_params, path.join(field.path), context) && field.required) {
                    ok = false;
                }
            }
            afterFields(context, path);
        });
        return finish(ok);
    }

    const Record& params() const { return m_params; }
    std::string rootPath() const { return root(); }

protected:
    // A root path that lives as long as the program (a literal).
    template <size_t N>
    RecordEvent(const char* rootPath, const Field (&fields)[N], Order order = Order::ByPath)
        : m_rootLiteral(rootPath)
        , m_fields(fields)
        , m_fieldCount(N)
        , m_order(order)
    {
        static_assert(N <= MaxFields);
    }
    // A root path made at run time.
    template <size_t N>
    RecordEvent(std::string rootPath, const Field (&fields)[N], Order order = Order::ByPath)
        : m_rootMade(std::move(rootPath))
        , m_fields(fields)
        , m_fieldCount(N)
        , m_order(order)
    {
        static_assert(N <= MaxFields);
    }

    // With the document, before any field is read: for what a field cannot say.
    virtual void beforeFields(xmlXPathContextPtr) {}
    // With the document, after every field: for what is read after the table
    // as a whole. path joins the root path to a field's path.
    virtual void afterFields(xmlXPathContextPtr, RecordText::FieldPath& /*path*/) {}
    // After the fields, also for text that is no XML; gives parse's result.
    virtual bool finish(bool ok) { return ok; }

    // The readers. The text, when it is not empty.
    template <auto Member> static bool readText(Record& record, const char* path, xmlXPathContextPtr context)
    {
        std::string text = RecordText::read(path, context);
        if (text.empty()) {
            return false;
        }
        record.*Member = std::move(text);
        return true;
    }
    // Exactly "true"; anything else, absence included, is false.
    template <auto Member> static bool readFlag(Record& record, const char* path, xmlXPathContextPtr context)
    {
        const std::string text = RecordText::read(path, context);
        record.*Member = text == "true";
        return !text.empty();
    }
    // Exactly "true" when the text is not empty; absent keeps the default.
    template <auto Member> static bool readFlagIfPresent(Record& record, const char* path, xmlXPathContextPtr context)
    {
        const std::string text = RecordText::read(path, context);
        if (text.empty()) {
            return false;
        }
        record.*Member = text == "true";
        return true;
    }
    // A number when the text is not empty (atoi's prefix: "12ab" is 12, "x" is 0).
    template <auto Member> static bool readNumber(Record& record, const char* path, xmlXPathContextPtr context)
    {
        const std::string text = RecordText::read(path, context);
        if (text.empty()) {
            return false;
        }
        record.*Member = RecordText::number(text);
        return true;
    }
    // Convert(text), also for an empty or absent text.
    template <auto Member, auto Convert>
    static bool readConverted(Record& record, const char* path, xmlXPathContextPtr context)
    {
        const std::string text = RecordText::read(path, context);
        record.*Member = Convert(text);
        return !text.empty();
    }
    // The call commands of every element path selects.
    template <auto Member> static bool readCommandBits(Record& record, const char* path, xmlXPathContextPtr context)
    {
        record.*Member = RecordText::commandBits(path, context);
        return record.*Member != 0;
    }

    Record m_params;

private:
    const char* root() const { return m_rootLiteral ? m_rootLiteral : m_rootMade.c_str(); }

    // The indices of the table in reading order. Sorted at each parse: the
    // tables are short (the longest takes about half a microsecond, a few
    // per cent of its parse), and nothing is shared between threads.
    void visitOrder(unsigned char (&order)[MaxFields]) const
    {
        for (size_t i = 0; i < m_fieldCount; ++i) {
            order[i] = static_cast<unsigned char>(i);
        }
        if (m_order == Order::Listed) {
            return;
        }
        for (size_t i = 1; i < m_fieldCount; ++i) {
            const unsigned char moving = order[i];
            size_t at = i;
            for (; at > 0 && std::strcmp(m_fields[order[at - 1]].path, m_fields[moving].path) > 0; --at) {
                order[at] = order[at - 1];
            }
            order[at] = moving;
        }
    }

    const char* m_rootLiteral = nullptr;
    std::string m_rootMade;
    const Field* m_fields;
    size_t m_fieldCount;
    Order m_order;
};
