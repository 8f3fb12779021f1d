/*
 * Scans text from left to right for named placeholders and builds two results side by side, the
 * real text and a copy for the log. The public expansions share one scan; they differ in how a
 * value is encoded and in whether the line is first split into arguments. Placeholders have to be
 * added before the expansion that uses them, which only reads the list.
 */
#include "app/core/CommandLineExpander.h"

#include <QProcess>
#include <QUrl>

#include <algorithm>

void CommandLineExpander::add(const QString& name, const QString& value, bool secret)
{
    m_placeholders.append(Placeholder{name, value, secret});
}

bool CommandLineExpander::contains(const QString& name) const
{
    for (const Placeholder& placeholder : m_placeholders)
        if (placeholder.name == name)
            return true;
    return false;
}

CommandLineExpander::Text CommandLineExpander::expand(const QString& line) const
{
    return expand(line, Encoding::Plain);
}

CommandLineExpander::Text CommandLineExpander::expandUrl(const QString& line) const
{
    return expand(line, Encoding::Percent);
}

CommandLineExpander::Arguments CommandLineExpander::expandArguments(const QString& commandLine) const
{
    Arguments result;
    QStringList logged;
    const QStringList pieces = QProcess::splitCommand(commandLine);
    for (const QString& piece : pieces) {
        const Text argument = expand(piece, Encoding::Plain);
        result.arguments.append(argument.text);
        logged.append(argument.logText);
    }
    result.logText = joinArguments(logged);
    return result;
}

QString CommandLineExpander::joinArguments(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments) {
        // The empty argument is quoted as well, otherwise nothing of it would show between two
        // blanks of the joined line.
        const bool plain = !argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) {
            return c.isSpace() || c == QLatin1Char('"');
        });
        if (plain) {
            quoted.append(argument);
            continue;
        }
        QString text = argument;
        // Three quotes stand for one literal quote, so the argument 5" pipe becomes "5""" pipe"
        // once the outer quotes are on.
        text.replace(QLatin1String("\""), QLatin1String("\"\"\""));
        quoted.append(QLatin1Char('"') + text + QLatin1Char('"'));
    }
    return quoted.join(QLatin1Char(' '));
}

CommandLineExpander::Text CommandLineExpander::expand(const QString& line, Encoding encoding) const
{
    Text result;
    int position = 0;
    while (position < line.size()) {
        const Placeholder* match = nullptr;
        if (line[position] == QLatin1Char('%')) {
            for (const Placeholder& placeholder : m_placeholders) {
                // An empty name would match at every percent sign and move the position by 0, so
                // the scan would never end. With "%A" added before "%AB", the input "%AB" gives
                // the value of "%A" followed by "B".
                if (!placeholder.name.isEmpty() && line.midRef(position).startsWith(placeholder.name)) {
                    match = &placeholder;
                    break;
                }
            }
        }
        if (!match) {
            result.text += line[position];
            result.logText += line[position];
            ++position;
            continue;
        }
        const QString value =
            encoding == Encoding::Percent ? QString::fromLatin1(QUrl::toPercentEncoding(match->value)) : match->value;
        result.text += value;
        // The mask is put in as it stands, even for a URL, and its length tells nothing about the
        // secret's.
        result.logText += match->secret ? QString::fromLatin1(Mask) : value;
        // Steps over the name in the input, not over the inserted value, which exists only in the
        // result.
        position += match->name.size();
    }
    return result;
}
