/*
 * Turns a notice's icon type and severity into resource paths and colours, and keeps its texts and
 * reference count. The static path functions check their indices and build the names, and the
 * picture getters load from those names when called. An index outside the tables gives an empty
 * path and so a null picture. createWindow() hands this object to a window that takes a reference
 * of its own, so the creator can release() its reference while the window is still up.
 */
#include "ui/OrvaNotificationInfoBase.h"

#include "ui/AppResources.h"
#include "ui/OrvaNotificationWindow.h"

#include <iterator>

namespace Orva {

namespace {

// The index is the IconType value, and the word goes into the file name in severityIconPath().
// validIconType() takes its limit from this array, so the picture list in headerPicturePath()
// needs an entry for each word here.
const char* const typeWords[] = {"callback", "chat", "fax", "logo", "im", "phone", "userrole", "vm"};
const char* const severityWords[] = {"info", "warn", "error"};

bool validIconType(int iconType)
{
    return iconType >= 0 && iconType < int(std::size(typeWords));
}

bool validSeverity(int severity)
{
    return severity >= 0 && severity < int(std::size(severityWords));
}

QPixmap loadPicture(const QString& path)
{
    return AppResources::picture(path);
}

} // namespace

OrvaNotificationInfoBase::OrvaNotificationInfoBase(const QString& caption, int severity, int iconType,
                                                   const QString& text, const QString& title)
    : m_caption(caption)
    , m_severity(severity)
    , m_iconType(iconType)
    ,
    // The title is shown as rich text for the bold face; its own markup is not.
    m_title(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()))
    , m_text(text)
{
    setPictureFile(headerPicturePath(iconType));
}

OrvaNotificationInfoBase::~OrvaNotificationInfoBase() = default;

void OrvaNotificationInfoBase::addRef()
{
    ++m_refCount;
}

int OrvaNotificationInfoBase::release()
{
    // Kept in a local because m_refCount is gone once the object has deleted itself.
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

QWidget* OrvaNotificationInfoBase::createWindow()
{
    return new OrvaNotificationWindow(this, cmdHandler());
}

PopupNtf::INotificationCmdHandler* OrvaNotificationInfoBase::cmdHandler()
{
    return nullptr;
}

void OrvaNotificationInfoBase::setPictureFile(const QString& path)
{
    // Mode 0 makes pixmap() load from the path at each call; a picture held until now is dropped.
    m_pictureMode = 0;
    m_pictureFile = path;
    m_picture = QPixmap();
}

QPixmap OrvaNotificationInfoBase::pixmap() const
{
    switch (m_pictureMode) {
    case 0:
        return loadPicture(m_pictureFile);
    case 1:
        return m_picture;
    default:
        return QPixmap();
    }
}

QPixmap OrvaNotificationInfoBase::closeButtonPixmap() const
{
    return loadPicture(closeButtonPath(m_severity));
}

QPixmap OrvaNotificationInfoBase::iconPixmap() const
{
    return loadPicture(severityIconPath(m_iconType, m_severity));
}

QColor OrvaNotificationInfoBase::color(int role) const
{
    // Indexed by role, then severity, then red, green and blue: role 5 at severity 1 gives 255,
    // 228, 95.
    static const int table[6][3][3] = {
        {{140, 174, 207}, {222, 187, 95}, {230, 127, 128}},  {{140, 174, 207}, {222, 187, 95}, {230, 127, 128}},
        {{239, 255, 255}, {255, 254, 190}, {255, 210, 192}}, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {{232, 253, 254}, {255, 240, 175}, {255, 209, 194}}, {{140, 174, 207}, {255, 228, 95}, {255, 159, 134}},
    };
    if (role < 0 || role > 5 || !validSeverity(m_severity))
        return QColor();
    const int* rgb = table[role][m_severity];
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

QString OrvaNotificationInfoBase::headerPicturePath(int iconType)
{
    static const char* const pictures[] = {
        ":/callback_large.png",
        ":/tb_bluestyle_chat.png",
        ":/fax.png",
        ":/orva32x32.png",
        ":/tb_bluestyle_instant_message.png",
        ":/tb_bluestyle_voice_call.png",
        ":/orva32x32.png",
        ":/tb_bluestyle_voice_mail.png",
    };
    return validIconType(iconType) ? QString::fromLatin1(pictures[iconType]) : QString();
}

QString OrvaNotificationInfoBase::severityIconPath(int iconType, int severity)
{
    if (!validIconType(iconType) || !validSeverity(severity))
        return QString();
    // Icon type 2 with severity 1 gives ":/ntf_fax_warn.png".
    return QStringLiteral(":/ntf_%1_%2.png")
        .arg(QLatin1String(typeWords[iconType]), QLatin1String(severityWords[severity]));
}

QString OrvaNotificationInfoBase::closeButtonPath(int severity)
{
    if (!validSeverity(severity))
        return QString();
    return QStringLiteral(":/ntf_close_btn_%1.png").arg(QLatin1String(severityWords[severity]));
}

} // namespace Orva
