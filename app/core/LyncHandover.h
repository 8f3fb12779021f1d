#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class NamedEvent;
}

// The second copy's side of a call requested from the chat client: the
// chat client starts the program with "Contacts=<contact>,..." as the second
// blank-separated piece of its command line; this copy hands the first
// contact to the running copy through the "LyncData" record list and the
// "LyncDataEvent" event, and ends. It needs no controller, no Application
// and no QApplication, and writes its lines to a log file of its own, so the
// running copy's log is left alone.
class LyncHandover
{
public:
    // The whole hand-over. commandLine holds the program's arguments (not
    // its own path) joined by single blanks. True when a contact was handed
    // over.
    static bool forward(const QString& commandLine);

    // The contacts of the command line's second piece, "Contacts=" and the
    // angle brackets taken out, split at commas (empty pieces kept). Empty
    // when the command line has fewer than two pieces.
    static QStringList contacts(const QString& commandLine);

    // Appends contact to the record list and signals event, only after a
    // successful append. An empty contact is refused.
    static bool writeRequest(const QString& contact, platform::NamedEvent& event);
};
