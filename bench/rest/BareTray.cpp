// The yardstick for the program's memory at rest: the least a Qt Widgets tray
// program holds on the same display, a tray icon with a small menu and an
// event loop, nothing else.
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QPixmap picture(22, 22);
    picture.fill(QColor(0x2a, 0x6f, 0xb0));
    QMenu menu;
    menu.addAction(QStringLiteral("Login"));
    menu.addAction(QStringLiteral("Options"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Exit"), &app, &QApplication::quit);

    QSystemTrayIcon tray{QIcon(picture)};
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("bare tray"));
    tray.show();
    return app.exec();
}
