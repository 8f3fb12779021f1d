#pragma once

#include "app/core/PhoneCollection.h"

#include <QDialog>
#include <QString>

#include <memory>

class Ui_Phones;

// Lets the user pick which of a contact's numbers to call: one radio button
// per number, the first one chosen, and "Call". Each button keeps its own
// number, which is reported exactly as the plug-in gave it.
class QtPhones : public QDialog
{
    Q_OBJECT

public:
    explicit QtPhones(const PhoneCollection& phones, QWidget* parent = nullptr);
    ~QtPhones() override;

    // "Work", "Mobile", "Home", "Other", or empty for any other type.
    static QString phoneTypeName(int type);
    QString selectedPhone() const { return m_selectedPhone; }

signals:
    void phoneSelected(const QString& number);

public slots:
    void phoneChanged(bool val);
    void phoneSelectedSlot();

private:
    QString m_selectedPhone;
    std::unique_ptr<Ui_Phones> ui;
};
