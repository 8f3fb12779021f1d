#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One picture of the gallery: a dialog built in one state, saved as <name>.png.
struct GalleryShot
{
    GalleryShot(QString shotName, std::unique_ptr<QWidget> shown, std::function<void(QWidget*)> done = {})
        : name(std::move(shotName))
        , dialog(std::move(shown))
        , afterShown(std::move(done))
    {}

    QString name;
    std::unique_ptr<QWidget> dialog;
    // What a user does once the dialog shows, before the picture; may be empty.
    std::function<void(QWidget*)> afterShown;
};

// A dialog's page: builds its shots. Each dialog has one such function.
using GalleryPage = std::function<std::vector<GalleryShot>()>;

std::vector<GalleryShot> aboutShots();
std::vector<GalleryShot> loginShots();
std::vector<GalleryShot> cadShots();
std::vector<GalleryShot> phonesShots();
std::vector<GalleryShot> presenceMappingShots();
std::vector<GalleryShot> optionsShots();
// The error pop-up with the longest notice (in the gallery's face and in two
// other common desktop faces), one with a server text that scrolls, and a
// call pop-up.
std::vector<GalleryShot> popupShots();

// The screen the dialogs open on, all of it available to them: the options
// dialog takes no more of its height than a desktop would give it.
void setGalleryScreen(const QSize& size);

// Every page, in the order the pictures are written.
const std::vector<GalleryPage>& galleryPages();

// Shows each shot, lets its layout settle, and saves QWidget::grab() into
// folder; false with a line on stderr for any picture not written.
bool renderGallery(const QString& folder);
