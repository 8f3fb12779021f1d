/*
 * Passes one contact from the command line to the running copy, as a record in shared memory
 * followed by an event. The event is opened first, so without it nothing is parsed or written. The
 * first contact is then appended as UTF-8 and signalled, and the record is removed again if the
 * signal fails. Each way out logs a line with its result.
 */
#include "app/core/LyncHandover.h"

#include "app/core/AppConstants.h"
#include "platform/NamedEvent.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/Log.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SharedBuffer.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"

#include <QByteArray>

bool LyncHandover::forward(const QString& commandLine)
{
    QtUtil::VerifyPath(WinUtil::DecodePath(TextConvert::fromUtf8(AppConstants::AppDataFolder)));
    Log::Options options;
    // The shift by 20 turns MiB into bytes, so 5 would give 5,242,880. The cast comes first so
    // that the shift is done in the wide type.
    options.rotationBytes = static_cast<std::uintmax_t>(AppConstants::LogRotationMiB) << 20;
    options.append = true;
    Log log(WinUtil::DecodePath(TextConvert::fromUtf8(AppConstants::HandoverLogPath)), options);

    APP_LOG << "CmdLine is = " << commandLine.toStdString();
    std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
    if (!event) {
        APP_LOG << "Can not open life cycle event";
        return false;
    }
    const QStringList pieces = contacts(commandLine);
    // Only a command line of fewer than two pieces gets here. A bare "Contacts=" as the second
    // piece gives one empty contact, which writeRequest() refuses.
    if (pieces.isEmpty()) {
        APP_LOG << "Unexpected command line=" << commandLine.toStdString();
        return false;
    }
    return writeRequest(pieces.first(), *event);
}

QStringList LyncHandover::contacts(const QString& commandLine)
{
    const QStringList pieces = commandLine.split(QLatin1Char(' '));
    if (pieces.size() < 2)
        return QStringList();
    // With "x Contacts=<a>,<b>" this is "Contacts=<a>,<b>", which ends as "a" and "b". Anything
    // after a second blank is ignored, and two blanks in a row make this piece empty.
    QString list = pieces[1];
    list.remove(QStringLiteral("Contacts="));
    list.remove(QLatin1Char('<'));
    list.remove(QLatin1Char('>'));
    return list.split(QLatin1Char(','));
}

bool LyncHandover::writeRequest(const QString& contact, platform::NamedEvent& event)
{
    if (contact.isEmpty()) {
        APP_LOG << "There is no contact selected";
        return false;
    }
    const QByteArray bytes = contact.toUtf8();
    SharedMemoryImpl list(QString::fromLatin1(AppConstants::HandoverSharedMemoryKey));
    if (!list.attach(QSharedMemory::ReadWrite)) {
        APP_LOG << "Unable to hand over contact=" << bytes.constData()
                << ", error=" << list.errorString().toStdString();
        return false;
    }
    // The listener takes nothing that was not written whole.
    const SharedBuffer record(bytes.constData(), bytes.size());
    // The list gets a buffer of its own; record stays at hand for the removal below.
    if (!list.push(SharedBuffer(bytes.constData(), bytes.size()))) {
        APP_LOG << "Unable to hand over contact=" << bytes.constData()
                << ", error=" << list.errorString().toStdString();
        return false;
    }
    if (!event.set()) {
        // Unsignalled, it would be dialled at some later request instead.
        list.remove(record);
        APP_LOG << "Unable to signal the hand-over event for contact=" << bytes.constData();
        return false;
    }
    APP_LOG << "Contact handed over=" << bytes.constData();
    return true;
}
