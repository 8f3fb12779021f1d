#pragma once

#include "app/core/CadDefinition.h"

#include <QDialog>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QVector>

namespace Ui {
class Cad;
}

class QComboBox;
class QMessageBox;
class WheelGuard;

// The editor of the configured call-attached data fields: one table row per
// field with its name, type, default value and action bits. OK emits the
// stored form of the table through cadChanged; Cancel changes nothing.
class QtCad : public QDialog
{
    Q_OBJECT

public:
    explicit QtCad(const QString& cad, QWidget* parent = nullptr);
    ~QtCad() override;

    QVector<CadDefinition> definitions() const { return m_definitions; }

signals:
    void cadChanged(const QString& cad);

public slots:
    void addRow();
    void removeRow();
    void appplyCad();
    // Refuses, with a message, a table whose names or default values hold
    // ";", ":" or "=": the stored form has no escape for them and would
    // read them back as other fields.
    void accept() override;
    // However the editor closes (also with the options dialog), its refusal
    // closes with it.
    void done(int result) override;

private:
    void closeRefusal();
    static QComboBox* makeTypeBox();
    static QComboBox* makeActionBox();
    static void setActionBits(QComboBox* box, int action);
    static int actionBits(const QComboBox* box);
    QComboBox* typeBox(int row) const;
    QComboBox* actionBox(int row) const;

    QVector<CadDefinition> m_definitions;
    QScopedPointer<Ui::Cad> m_ui;
    // Each row's boxes take the wheel only once chosen; the table scrolls.
    WheelGuard* m_wheelGuard = nullptr;
    // The refusal on screen, if any; it deletes itself when closed.
    QPointer<QMessageBox> m_refusal;
};
