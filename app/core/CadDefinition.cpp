#include "app/core/CadDefinition.h"

#include <QStringList>

namespace {

// A decimal integer with optional blanks around it and an optional sign;
// anything else reads as 0.
int readNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QString formatCadData(const QVector<CadDefinition>& definitions)
{
    QString text;
    for (const CadDefinition& definition : definitions) {
        // One pass: a "%2" inside the name or the value is not filled again.
        text += QStringLiteral("Name=%1:Type=%2:Value=%3:Action=%4;")
                    .arg(definition.name, QString::number(definition.type), definition.defaultValue,
                         QString::number(definition.action));
    }
    return text;
}

QVector<CadDefinition> parseCadData(const QString& text)
{
    QVector<CadDefinition> definitions;
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        CadDefinition definition;
        const QStringList pieces = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (int position = 0; position < pieces.size() && position < 4; ++position) {
            const QStringList parts = pieces[position].split(QLatin1Char('='), Qt::SkipEmptyParts);
            if (parts.size() != 2)
                continue;
            const QString& value = parts[1];
            switch (position) {
            case 0:
                definition.name = value;
                break;
            case 1:
                definition.type = readNumber(value);
                break;
            case 2:
                definition.defaultValue = value;
                break;
            case 3:
                definition.action = readNumber(value);
                break;
            }
        }
        definitions.append(definition);
    }
    return definitions;
}

bool isStorableCadText(const QString& text)
{
    return !text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('='));
}
