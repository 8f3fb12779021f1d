/*
 * Flattens argv into one string, which the administrator test then searches as text.
 */
#include "app/core/ProgramCommandLine.h"

#include <QStringList>

namespace ProgramCommandLine {

QString arguments(int argc, const char* const argv[])
{
    QStringList pieces;
    for (int i = 1; i < argc; ++i)
        pieces << QString::fromLocal8Bit(argv[i]);
    return pieces.join(QLatin1Char(' '));
}

bool requestsAdmin(const QString& arguments)
{
    // For example, "--administrator" matches, "Admin" does not.
    return arguments.contains(QLatin1String("admin"), Qt::CaseSensitive);
}

} // namespace ProgramCommandLine
