#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Fills the placeholders of a call action's command line in one scan: the
// text put in for a placeholder is never looked at again, so call data that
// holds a placeholder's name (a caller calling himself "%CrmPassword%")
// stays literal text. Every expansion also gives a copy for the log in which
// secret values are masked.
class CommandLineExpander
{
public:
    struct Placeholder
    {
        QString name; // as written in the line, "%CallerNumber%"
        QString value;
        bool secret = false;
    };

    struct Text
    {
        QString text;
        QString logText;
    };

    struct Arguments
    {
        QStringList arguments;
        QString logText;
    };

    static constexpr const char* Mask = "********";

    // Where several placeholders could start at the same place, the earlier
    // one in the list wins.
    void add(const QString& name, const QString& value, bool secret = false);
    bool contains(const QString& name) const;

    // Plain text in, plain text out.
    Text expand(const QString& line) const;
    // The tail of a URL: each inserted value is percent-encoded as UTF-8
    // (only A-Z a-z 0-9 - . _ ~ stay), the line's own characters stay.
    Text expandUrl(const QString& line) const;
    // A program's command line: split into arguments first (blanks
    // separate, double quotes group, three double quotes give one literal
    // quote), then each argument is filled on its own, so no value can add,
    // split or merge arguments.
    Arguments expandArguments(const QString& commandLine) const;

    // A command line that splits back into arguments, for the log.
    static QString joinArguments(const QStringList& arguments);

private:
    enum class Encoding
    {
        Plain,
        Percent
    };

    Text expand(const QString& line, Encoding encoding) const;

    QVector<Placeholder> m_placeholders;
};
