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

    // The sans-serif faces desktops commonly use (the tests install all
    // three), in the sizes they set by default; Plasma's is Noto Sans 10 pt.
    struct Face
    {
        const char* family;
        int points;
    };
    static constexpr Face common[] = {
        {"DejaVu Sans", 9}, {"DejaVu Sans", 10},    {"Noto Sans", 9},
        {"Noto Sans", 10},  {"Liberation Sans", 9}, {"Liberation Sans", 10},
    };

private:
    QFont previous;
};
