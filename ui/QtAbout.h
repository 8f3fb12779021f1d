#pragma once

#include "ui/DialogContext.h"

#include <QDialog>
#include <QString>

#include <memory>

class Ui_About;

// The program's name and version, the chat-client plug-in's version when it
// is loaded, and the maker's web site, company and copyright. The versions are
// read once, when the dialog is built.
class QtAbout : public QDialog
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
