#pragma once

#include "ui/INotificationCmdHandler.h"
#include "ui/INotificationInfo.h"
#include "ui/IOrvaNotificationInfo.h"

#include <boost/intrusive_ptr.hpp>

#include <QPixmap>
#include <QString>

namespace Orva {

// The description of one notice: its texts, its severity and the pictures and
// colours that follow from them. Created with one reference, the creator's;
// freed by the last release(). Use on the GUI thread only.
class OrvaNotificationInfoBase : public virtual PopupNtf::INotificationInfo, public virtual IOrvaNotificationInfo
{
public:
    enum IconType
    {
        CallbackIcon = 0,
        ChatIcon = 1,
        FaxIcon = 2,
        LogoIcon = 3,
        InstantMessageIcon = 4,
        PhoneIcon = 5,
        UserRoleIcon = 6,
        VoiceMailIcon = 7,
    };

    // title and text are plain text, shown as written whatever they hold.
    OrvaNotificationInfoBase(const QString& caption, int severity, int iconType, const QString& text,
                             const QString& title);

    OrvaNotificationInfoBase(const OrvaNotificationInfoBase&) = delete;
    OrvaNotificationInfoBase& operator=(const OrvaNotificationInfoBase&) = delete;

    void addRef() override;
    int release() override;

    QString caption() const override { return m_caption; }
    int reservedValue() const override { return m_reservedValue; }
    QWidget* createWindow() override;

    int severity() const override { return m_severity; }
    QString title() const override { return m_title; }
    QString text() const override { return m_text; }
    QPixmap pixmap() const override;
    QPixmap closeButtonPixmap() const override;
    QPixmap iconPixmap() const override;
    QColor color(int role) const override;

    virtual PopupNtf::INotificationCmdHandler* cmdHandler();

    void setPictureFile(const QString& path);
    int iconType() const { return m_iconType; }
    QString pictureFile() const { return m_pictureFile; }

    // The resource names behind the pictures; empty outside the tables.
    static QString headerPicturePath(int iconType);
    static QString severityIconPath(int iconType, int severity);
    static QString closeButtonPath(int severity);

protected:
    ~OrvaNotificationInfoBase() override;

private:
    int m_refCount = 1;
    QString m_caption;
    int m_reservedValue = 0;
    int m_severity;
    int m_iconType;
    int m_pictureMode = 0; // 0: loaded from m_pictureFile, 1: m_picture
    QString m_pictureFile;
    QPixmap m_picture;
    QString m_title;
    QString m_text;
};

// Holds a reference; adopt a new notice with NotificationInfoPtr(new ..., false).
using NotificationInfoPtr = boost::intrusive_ptr<OrvaNotificationInfoBase>;

} // namespace Orva
