#pragma once

#include "ui/DialogContext.h"
#include "ui/FittedDialog.h"

#include <QString>

#include <memory>

class Ui_About;

// The program's name and version, the chat-client plug-in's version when it
// is loaded, and the maker's web site, company and copyright. The versions are
// read once, when the dialog is built. A line that needs more room than the
// design gives it grows the dialog.
class QtAbout : public FittedDialog
{
    Q_OBJECT

public:
    explicit QtAbout(const DialogContext& context, QWidget* parent = nullptr);
    ~QtAbout() override;

    QtAbout(const QtAbout&) = delete;
    QtAbout& operator=(const QtAbout&) = delete;

public slots:
    // Opens the link with the desktop's handler; a failure shows nothing.
    void linkClicked(const QString& link);

private:
    std::unique_ptr<Ui_About> ui;
    platform::Launcher* m_launcher = nullptr;
};
