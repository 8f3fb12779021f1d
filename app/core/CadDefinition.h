#pragma once

#include <QString>
#include <QVector>

// One configured call-attached data field.
struct CadDefinition
{
    // What the call's own item and the default value are used for.
    enum ActionBits
    {
        UseCadValue = 1,
        DefaultIfEmpty = 2,
        DefaultIfAbsent = 4
    };

    QString name;
    int type = 0; // 0 "Int", 1 "String"; carried, not interpreted
    QString defaultValue;
    int action = 0;

    bool operator==(const CadDefinition& other) const
    {
        return name == other.name && type == other.type && defaultValue == other.defaultValue && action == other.action;
    }
};

// The stored form: "Name=..:Type=..:Value=..:Action=..;" per field. The format
// is shared with the configuration file and its export and has no escape, so
// names and default values holding ";", ":" or "=" cannot be stored (the
// editor refuses them).
QString formatCadData(const QVector<CadDefinition>& definitions);

// Reads the stored form by position, never failing: the keys are not
// compared, and a piece that does not split into exactly one key and one
// value sets nothing.
QVector<CadDefinition> parseCadData(const QString& text);

// True when text can be stored as a name or default value.
bool isStorableCadText(const QString& text);
