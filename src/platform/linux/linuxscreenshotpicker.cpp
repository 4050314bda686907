#include "platform/linux/linuxscreenshotpicker.h"

#include "platform/linux/portalrequest.h"
#include "platform/log.h"

#include <QFile>
#include <QGuiApplication>
#include <QUrl>

LinuxScreenshotPicker::LinuxScreenshotPicker(bool x11)
    : m_x11(x11)
{ }

QCoro::Task<ScreenshotPicker::Capture> LinuxScreenshotPicker::pick()
{
    if (m_x11 && !QGuiApplication::screens().isEmpty()) {
        const std::optional<QImage> region = co_await m_picker.pick();
        co_return Capture{true, region ? *region : QImage()};
    }
    co_return co_await pickWithPortal();
}

QCoro::Task<ScreenshotPicker::Capture> LinuxScreenshotPicker::pickWithPortal()
{
    // Arguments made before the call: GCC 12 rejects braced lists inside co_await.
    const QVariantList arguments{QString()};
    const QVariantMap options{{QStringLiteral("interactive"), true}, {QStringLiteral("modal"), true}};
    const auto answer = co_await PortalRequest::call(QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                     QStringLiteral("Screenshot"), arguments, options);
    if (!answer)
        co_return Capture{false, {}};
    if (answer->response != 0)
        co_return Capture{true, {}};
    const QUrl uri(answer->results.value(QStringLiteral("uri")).toString());
    QImage image;
    if (uri.isLocalFile())
        image.load(uri.toLocalFile());
    if (image.isNull())
        qCInfo(lcPlatform) << "The portal's screenshot could not be read.";
    co_return Capture{true, image};
}
