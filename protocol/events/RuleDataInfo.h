#pragma once

#include <boost/shared_ptr.hpp>

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The element base of the rules the server sends (call handling, voicemail
// notification) and the helpers both rule models share. Rule objects are made
// by the readers through the makers, held by shared pointers and never
// changed afterwards; a consumer reaches the concrete class by
// boost::dynamic_pointer_cast.
//
// A plain RuleDataInfo is a flag element whose presence is all it says
// ("Busy", "AnyCall", "Holidays", "Reject").
class RuleDataInfo
{
public:
    // A name that is not an XML name is refused with a log line: the
    // object keeps an empty name and writes nothing.
    explicit RuleDataInfo(std::string name);
    // Virtual so that a rule object is destroyed as its class whoever holds it.
    virtual ~RuleDataInfo() = default;
    RuleDataInfo(const RuleDataInfo&) = default;
    RuleDataInfo& operator=(const RuleDataInfo&) = delete;

    // The element's XML; text values escaped, "<N></N>" for a flag.
    virtual std::string toXml() const;
    std::string elementName() const { return m_elementName; }

private:
    // The XML element name (the field is named apart from its accessor).
    std::string m_elementName;
};

using RuleDataPtr = boost::shared_ptr<RuleDataInfo>;
using RuleDataList = std::vector<RuleDataPtr>;

// The server's connect type of a find-me try; it names none of its values.
enum eChrConnectType : int32_t
{
};

// "<name>" + text + "</name>"; the text goes as given (it may be XML).
// Nothing, and a log line, when the name is not an XML name.
std::string wrapElement(const std::string& name, const std::string& text);
// "<elem" + the child's name + ">" + its XML + "</elem...>"; nothing for a
// child whose name was refused.
std::string wrapChild(const RuleDataInfo& child);
std::string intToText(int32_t value);
std::string uintToText(uint32_t value);
std::string ushortToText(uint16_t value);

// What "<elem>" holds for a value of a single-value or collection element.
// The voicemail-notification enumerations add theirs (VmNtfRule.h).
inline std::string ruleValueText(uint32_t value)
{
    return uintToText(value);
}
inline std::string ruleValueText(uint16_t value)
{
    return ushortToText(value);
}
inline std::string ruleValueText(eChrConnectType value)
{
    return intToText(value);
}
std::string ruleValueText(const std::string& value);

// An element carrying one value: "<N><elem>value</elem></N>".
template <typename T> class RuleSingleValue : public RuleDataInfo
{
public:
    RuleSingleValue(std::string name, T initial)
        : RuleDataInfo(std::move(name))
        , value(std::move(initial))
    {}
    std::string toXml() const override { return wrapElement(elementName(), wrapElement("elem", ruleValueText(value))); }

    T value;
};

// An element carrying a list: one "<elem>" per value; rule objects go in
// their own wrapper ("elem" + the object's element name).
template <typename T> class RuleCollection : public RuleDataInfo
{
public:
    RuleCollection(std::string name, std::vector<T> initial)
        : RuleDataInfo(std::move(name))
        , values(std::move(initial))
    {}
    std::string toXml() const override
    {
        std::string inner;
        for (const T& item : values) {
            if constexpr (std::is_same<T, RuleDataPtr>::value) {
                if (item) {
                    inner += wrapChild(*item);
                }
            } else {
                inner += wrapElement("elem", ruleValueText(item));
            }
        }
        return wrapElement(elementName(), inner);
    }

    std::vector<T> values;
};

// Reading by position. The server sends compact XML; in an indented document
// the line breaks between elements are whitespace-only text nodes. These (and
// comments) are skipped, in positions and in texts, so an indented rule reads
// as the compact one. A text that holds more than whitespace is a position
// like any element; a blank text alone in its element is no position but
// still the element's text ("<name> </name>" is " ").
namespace RuleNodes {

bool counts(const xmlNode* node);
// The first counting child, or null.
xmlNode* first(const xmlNode* parent);
// The next counting sibling, or null.
xmlNode* next(const xmlNode* node);
// The first direct child named name (any kind of node), or null.
xmlNode* child(const xmlNode* parent, const char* name);
// All text below node, indentation left out; "" for null.
std::string text(const xmlNode* node);
// The text of the first direct child named name.
std::string childText(const xmlNode* parent, const char* name);
// The text of node's first counting child: what stands in "<X><elem>v</elem></X>"
// or in "<X>v</X>".
std::string valueText(const xmlNode* node);
// The name of an element; "" for anything else or null.
std::string elementName(const xmlNode* node);

} // namespace RuleNodes
