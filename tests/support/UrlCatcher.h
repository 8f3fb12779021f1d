#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's opener (a URL handler), so no test opens a
// real viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};
