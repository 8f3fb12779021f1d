#pragma once

// Readers and writers that only rows still marked Pending in
// QUORVAN_EVENT_ROOTS will use; each moves to XmlHelpers.h or NumberParse.h
// with the first row that calls it. Same rules as there.

#include <libxml/xpath.h>

#include <cstdint>
#include <string>

// ImGroupActivity: the request data, where an empty path reads as "".
std::string xpathValueOrEmpty(const std::string& expression, xmlXPathContextPtr context);

// ServiceList: "/XEvent//child" (a descendant step), e.g. the services under
// "/ServiceListEvent".
std::string eventPath(const std::string& name, const std::string& child);

// The web-chat contexts that message, messageHist and messageAck carry:
//  - appendEscapedText: the five XML specials only, stops at the first NUL;
//  - appendElement: "<name>value</name>" with the value as given (the caller
//    escapes), nothing when the value is empty; appendEscapedElement escapes.
void appendEscapedText(std::string& out, const char* text);
void appendElement(std::string& out, const char* name, const std::string& value);
void appendEscapedElement(std::string& out, const char* name, const std::string& value);

// QueueMonitorUpdate (startTime, currentBoxTime) and the chat groups' bit
// rates of ImGroups read 64-bit numbers through XmlContent::toInt64, which
// is this: strtoll in base 10 where a value out of range gives 0.
int64_t parseInt64OrZero(const std::string& text);

// QueueMonitorUpdate (callPriority): strtol into 32 bits where a value out of
// range gives 0.
int32_t parseIntOrZero(const std::string& text);
