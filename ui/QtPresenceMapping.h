#pragma once

#include "app/core/PresenceInfo.h"
#include "app/core/PresenceMapping.h"

#include <QDialog>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class QComboBox;
class Ui_PresenceMapping;

// Where the user relates the chat client's presences to the phone system's,
// one mapping per direction. OK emits the two mapping strings; the options
// dialog decides about storing them. Stored choices are found by their
// presence (an entry whose name also matches first), so presences listed
// in another order keep their choices; by position only when nothing
// matches.
class QtPresenceMapping : public QDialog
{
    Q_OBJECT

public:
    // lyncToVelk and velkToLync are read here only.
    QtPresenceMapping(const std::vector<PresenceInfo>& customPresences, QString* lyncToVelk, QString* velkToLync,
                      QWidget* parent = nullptr);
    ~QtPresenceMapping() override;

    // The seven standard chat-client presences, in row order.
    static const std::vector<PresenceInfo>& fixedLyncPresences();
    // The nine phone-system presences (display text, name), in row order.
    static const QVector<QPair<QString, QString>>& velkPresences();

    // The combo of Lync-to-VELK row r (custom rows included), or null.
    QComboBox* velkComboAt(int row) const;
    QComboBox* lyncComboAt(int row) const;

signals:
    void updatePresenceMapping(QString lyncToVelk, QString velkToLync);

public slots:
    void buildPresenceStr();

private:
    void fillCombos(const std::vector<PresenceInfo>& customPresences);
    void addCustomPresenceRows(const std::vector<PresenceInfo>& customPresences);
    void loadLyncToVelk(const QString& text);
    void loadVelkToLync(const QString& text);
    void selectVelkItem(int row, const QString& value);
    void selectLyncItem(int row, const PresenceInfo& key);
    QString buildLyncToVelkStr() const;
    QString buildVelkToLyncStr() const;

    std::unique_ptr<Ui_PresenceMapping> ui;
    QVector<QPair<QString, QVariant>> lyncItems;
    std::vector<PresenceInfo> lyncPresences;
    QVector<QPair<QString, QVariant>> velkItems;
    QVector<QComboBox*> lyncCombos;
};
