#pragma once

#include "protocol/events/ChatEventParams.h"

#include <libxml/xpath.h>

// Fills params from the message element at index of nodes (nodes may be null
// or hold fewer nodes: params then keeps its defaults). history marks a
// message out of history; newFormat reads the text and timestamp from the
// "text" child instead of the message element itself.
void parseImMessage(ImMsgParams& params, xmlXPathObjectPtr nodes, int index, bool history, bool newFormat);
