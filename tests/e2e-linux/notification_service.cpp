// A desktop notification service for tests: owns org.freedesktop.Notifications
// on the session bus, answers as a notification server does, and writes each
// notification it gets as one line to standard output:
// APP|REPLACES_ID|ICON|SUMMARY|BODY|TIMEOUT
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>

namespace {

class Notifications : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == "GetCapabilities") {
            connection.send(message.createReply(QVariant(QStringList{"body", "body-markup"})));
        } else if (member == "GetServerInformation") {
            connection.send(message.createReply(QList<QVariant>{"test", "vask", "1", "1.2"}));
        } else if (member == "Notify" && message.signature() == "susssasa{sv}i") {
            const QList<QVariant> a = message.arguments();
            std::printf("%s|%u|%s|%s|%s|%d\n", qPrintable(a[0].toString()), a[1].toUInt(),
                        qPrintable(a[2].toString()), qPrintable(a[3].toString()), qPrintable(a[4].toString()),
                        a[7].toInt());
            std::fflush(stdout);
            connection.send(message.createReply(QVariant(++lastId_)));
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member + " " + message.signature()));
        }
        return true;
    }

private:
    uint lastId_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications notifications;
    if (!bus.registerVirtualObject("/org/freedesktop/Notifications", &notifications) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "cannot serve org.freedesktop.Notifications: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::fprintf(stderr, "ready\n");
    return app.exec();
}
