#pragma once

#include <QApplication>
#include <QFont>

// The sans-serif faces desktops commonly use; tools/install-deps.sh installs
// all three for the tests.
inline const char* const commonDesktopFamilies[] = {"DejaVu Sans", "Noto Sans", "Liberation Sans"};

// The desktop's face while it lives: widgets made meanwhile take it.
class DesktopFont
{
public:
    explicit DesktopFont(const QFont& font)
        : previous(QApplication::font())
    {
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(previous); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont previous;
};
