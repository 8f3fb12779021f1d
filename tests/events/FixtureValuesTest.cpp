// The event fixtures give every field its own value, so that a reader that
// stores one element's text in another's field fails the test that reads the
// fixture. Flags have only two values and are left out. A list entry (an
// element that repeats among its siblings and has attributes or children)
// is a record of its own: its fields may share values with other entries and
// with the record around it, as the same user or session appears in both.
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One non-empty attribute value or leaf text with its slash-separated path. The record pointer
// serves only as an identity to compare, and it points into the parsed document, so a Field has
// meaning only while that document lives.
struct Field
{
    const xmlNode* record;
    std::string path;
    std::string value;
};

std::string nameOf(const xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}

bool isElement(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE;
}

bool hasElementChildren(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (isElement(child))
            return true;
    }
    return false;
}

bool isListEntry(const xmlNode* element)
{
    // An element with text alone opens no record even when it repeats: the texts of
    // <a>1</a><a>2</a> stay fields of the record around them.
    if (!element->properties && !hasElementChildren(element))
        return false;
    // Starting at the parent's first child makes the first of several namesakes an entry too. The
    // element must have a parent; the root is handed straight to collect and is not tested here.
    for (const xmlNode* sibling = element->parent->children; sibling; sibling = sibling->next) {
        if (sibling != element && isElement(sibling) && nameOf(sibling) == nameOf(element))
            return true;
    }
    return false;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Blank text must leave here, because substr throws when its start is npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

class FieldCollector
{
public:
    std::vector<Field> fields;
    std::vector<std::string> emptyAttributes;

    void collect(const xmlNode* element, const std::string& path, const xmlNode* record)
    {
        for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
            const std::string name = reinterpret_cast<const char*>(attribute->name);
            const std::string value = nodeAttribute(const_cast<xmlNode*>(element), name.c_str());
            if (value.empty())
                emptyAttributes.push_back(path + "/@" + name);
            else
                fields.push_back({record, path + "/@" + name, value});
        }
        // Text is taken from leaves only. Text that stands beside child elements is not collected,
        // while the attributes above are read for both kinds of element.
        if (!hasElementChildren(element)) {
            const std::string text = trimmed(nodeText(const_cast<xmlNode*>(element)));
            if (!text.empty())
                fields.push_back({record, path, text});
            return;
        }
        for (const xmlNode* child = element->children; child; child = child->next) {
            // A list entry becomes the record for its whole subtree, until an entry nested in it
            // takes over; other children stay in the current record.
            if (isElement(child))
                collect(child, path + "/" + nameOf(child), isListEntry(child) ? child : record);
        }
    }
};

std::vector<std::pair<std::string, std::string>> eventFixtures()
{
    std::vector<std::pair<std::string, std::string>> fixtures;
    const std::filesystem::path folder = std::filesystem::path(QUORVAN_TEST_DATA_DIR) / "events";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        fixtures.emplace_back(entry.path().filename().string(), text.str());
    }
    // The directory iterator has no specified order, so sorting by file name keeps runs and their
    // failure output comparable.
    std::sort(fixtures.begin(), fixtures.end());
    return fixtures;
}

} // namespace

TEST(FixtureValues, EveryFieldOfARecordHasItsOwnValueAndNoAttributeIsEmpty)
{
    const auto fixtures = eventFixtures();
    // Without a lower bound, an empty or wrong folder would let the loop below pass with nothing
    // checked.
    ASSERT_GT(fixtures.size(), 100u);
    for (const auto& [name, text] : fixtures) {
        SCOPED_TRACE(name);
        const XmlDocument document(text);
        ASSERT_TRUE(document);
        const xmlNode* root = xmlDocGetRootElement(document.doc().get());
        ASSERT_NE(root, nullptr);
        FieldCollector collector;
        collector.collect(root, "/" + nameOf(root), root);
        EXPECT_EQ(collector.emptyAttributes, std::vector<std::string>());

        std::map<std::pair<const xmlNode*, std::string>, std::string> firstPathOf;
        for (const Field& field : collector.fields) {
            if (field.value == "true" || field.value == "false")
                continue;
            // emplace keeps the first path stored for a value within a record. A second hit passes
            // only on the same path, as with repeated text-only siblings of equal text; on another
            // path it fails and prints both.
            const auto [seen, added] = firstPathOf.emplace(std::make_pair(field.record, field.value), field.path);
            EXPECT_TRUE(added || seen->second == field.path)
                << "\"" << field.value << "\" at " << seen->second << " and " << field.path;
        }
    }
}
