/*
 * Reads participants for the conference events: readConfParticipant evaluates an expression and
 * hands the first node to parseConfParticipant, which walks the element's children once and
 * matches their names against a table.
 */
#include "protocol/events/ImGroupConferenceReaders.h"

#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <cstring>

ImGroupConfParticipant parseConfParticipant(const xmlNode* element)
{
    ImGroupConfParticipant participant;
    if (!element) {
        return participant;
    }
    static constexpr struct
    {
        const char* name;
        std::string ImGroupConfParticipant::*field;
    } texts[] = {{"id", &ImGroupConfParticipant::id},
                 {"callId", &ImGroupConfParticipant::callId},
                 {"userId", &ImGroupConfParticipant::userId},
                 {"name", &ImGroupConfParticipant::name},
                 {"number", &ImGroupConfParticipant::number}};
    for (const xmlNode* child = element->children; child; child = child->next) {
        // Whitespace between elements arrives as text nodes, so these are passed over before names
        // are compared.
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const char* name = reinterpret_cast<const char*>(child->name);
        // The match is exact and case-sensitive: "TRUE" or "1" reads as not muted.
        if (std::strcmp(name, "mute") == 0) {
            participant.mute = nodeText(child) == "true";
            continue;
        }
        for (const auto& text : texts) {
            if (std::strcmp(name, text.name) == 0) {
                participant.*text.field = nodeText(child);
                break;
            }
        }
    }
    return participant;
}

bool readConfParticipant(xmlXPathContextPtr context, const std::string& expression, ImGroupConfParticipant& destination)
{
    const XPathObjectHolder selected(expression, context);
    if (!selected) {
        return false;
    }
    if (selected.nodeCount() > 0) {
        // The whole participant is replaced, so a child missing from the element resets its field
        // instead of keeping the earlier value.
        destination = parseConfParticipant(selected.node(0));
    }
    return true;
}
