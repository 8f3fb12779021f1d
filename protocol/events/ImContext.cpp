/*
 * Supplies empty default readers, so a context kind overrides just the source it reads from.
 */
#include "protocol/events/ImContext.h"

void ImContext::parseNode(xmlNodePtr /*node*/) {}

void ImContext::parseAck(xmlXPathContextPtr /*context*/) {}
