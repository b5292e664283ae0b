/*
 * Sends the badge number as a D-Bus signal. show() asks connection() for a bus each time, and
 * connection() follows s_address: the session bus when it is unset, no bus when it is empty,
 * otherwise a named connection that is opened on first use and then reused. Built without QtDBus,
 * show() does nothing.
 */
#include "toolkit/LauncherBadge.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#if TOLLMETER_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

#include "platform/LauncherEntry.h"

namespace tollmeter::ui {

namespace {

std::optional<QString> s_address;

#if TOLLMETER_HAVE_QTDBUS

const QString kConnectionName = QStringLiteral("tollmeter-launcher-entry");

// Without an address in the environment libdbus would start a bus of its
// own for the X display (dbus-launch): only a session bus that is there is
// used.
bool sessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

std::optional<QDBusConnection> connection() {
    if (!s_address) {
        if (!sessionBusNamed()) {
            return std::nullopt;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() ? std::optional<QDBusConnection>(bus) : std::nullopt;
    }
    if (s_address->isEmpty()) {
        return std::nullopt;
    }
    // Looks the connection up by name without opening one; it is unconnected before the first use
    // or after the bus went away.
    QDBusConnection bus(kConnectionName);
    if (!bus.isConnected()) {
        // The name must be freed first, because connectToBus returns a connection already
        // registered under it.
        QDBusConnection::disconnectFromBus(kConnectionName);
        bus = QDBusConnection::connectToBus(*s_address, kConnectionName);
    }
    return bus.isConnected() ? std::optional<QDBusConnection>(bus) : std::nullopt;
}

#endif

}  // namespace

void LauncherBadge::show(int badge) {
#if TOLLMETER_HAVE_QTDBUS
    std::optional<QDBusConnection> bus = connection();
    if (!bus) {
        return;
    }
    QDBusMessage update =
        QDBusMessage::createSignal(QString::fromLatin1(LauncherEntry::kObjectPath),
                                   QString::fromLatin1(LauncherEntry::kInterface),
                                   QString::fromLatin1(LauncherEntry::kUpdate));
    // The count travels as a 64-bit integer, and 0 is sent with the visible flag off.
    update << QString::fromLatin1(LauncherEntry::kApplicationUri)
           << QVariantMap{{QString::fromLatin1(LauncherEntry::kCount),
                           QVariant::fromValue<qlonglong>(badge)},
                          {QString::fromLatin1(LauncherEntry::kCountVisible), badge != 0}};
    bus->send(update);
#else
    (void)badge;
#endif
}

void LauncherBadge::setBusAddress(std::optional<QString> address) {
#if TOLLMETER_HAVE_QTDBUS
    // Otherwise connection() would find the old bus still connected and ignore the new address.
    QDBusConnection::disconnectFromBus(kConnectionName);
#endif
    s_address = std::move(address);
}

}  // namespace tollmeter::ui
