/*
 * Shows a notification through the session bus's notification service and tells whether the
 * service accepted it. Each one takes two blocking calls: the first asks whether the body is read
 * as markup, which decides on escaping, and the second sends it. The id from the last accepted
 * reply is kept for the life of the process, so that a new notification replaces the one before.
 */
#include "program/linux/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "program/linux/report.h"

namespace vask {
namespace {

// The limit holds for each call, so a silent service can hold up the caller for about twice this.
constexpr int kBusTimeoutMs = 2000;
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";

QDBusMessage CallNotifications(const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
}

// Servers that read markup in the body would take "<" or "&" of a file name
// as markup.
bool BodyIsMarkup() {
    const QDBusMessage reply = CallNotifications("GetCapabilities", {});
    // An error or timeout counts as no markup, and the text then goes out unescaped.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toStringList().contains("body-markup");
}

}  // namespace

bool NotifyDesktop(const std::string& title, const std::string& text, BalloonKind kind, int milliseconds) {
    // Zero asks for a new notification rather than a replacement.
    static uint lastId = 0;
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (BodyIsMarkup()) body = body.toHtmlEscaped();
    const QString icon = kind == BalloonKind::Error ? "dialog-error" : "dialog-information";
    const QDBusMessage reply = CallNotifications(
        "Notify", {QString::fromStdString(Title()), lastId, icon,
                   QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), body, QStringList(),
                   QVariantMap(), milliseconds});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    lastId = reply.arguments().first().toUInt();
    return true;
}

}  // namespace vask
