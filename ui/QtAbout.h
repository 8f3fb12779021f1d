#pragma once

#include "ui/DialogContext.h"

#include <QDialog>
#include <QSize>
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

protected:
    // A line that needs more room in the desktop's face than the design
    // gives it grows the dialog.
    bool event(QEvent* event) override;

private:
    // The designed size, or larger where the lines and the logo need it;
    // fixed either way.
    void fitToText();

    std::unique_ptr<Ui_About> ui;
    QSize designedSize;
    platform::Launcher* m_launcher = nullptr;
};
