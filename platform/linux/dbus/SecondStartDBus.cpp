#include "platform/linux/dbus/SecondStartDBus.h"

#include "platform/core/MainThread.h"

#include <QDBusMessage>

namespace {

// The running copy answers before it opens any window; a main thread busy with a dictation's
// passes may still hold the answer a while.
constexpr int kCallTimeoutMs = 5000;

const QString kIntrospection = QStringLiteral(R"(<interface name="com.marrowgate.quillmar.Program">
  <method name="Reopen">
    <arg name="settings_shown" type="b" direction="out"/>
  </method>
</interface>
)");

} // namespace

SecondStartDBus::SecondStartDBus(QDBusConnection bus, std::function<bool()> showsSettings, QObject *parent)
    : QObject(parent), m_showsSettings(std::move(showsSettings)),
      m_method(std::move(bus), {serviceName, objectPath, interfaceName, methodName}, kIntrospection, [this] {
          const bool shows = m_showsSettings && m_showsSettings();
          // After the answer: the caller need not wait for the window.
          if (shows)
              MainThread::post(this, [this] { emit settingsRequested(); });
          return QVariantList{shows};
      })
{
}

SecondStartDBus::~SecondStartDBus() = default;

Problem SecondStartDBus::serve()
{
    return m_method.serve(QStringLiteral("Der Sitzungsbus nahm die Antwort auf einen zweiten Start nicht an"));
}

std::variant<bool, QString> SecondStartDBus::askRunningCopy(QDBusConnection bus)
{
    if (!bus.isConnected())
        return QStringLiteral("Keine Verbindung zum Sitzungsbus");
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, methodName),
                                        QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorMessage().isEmpty() ? QStringLiteral("keine Antwort") : reply.errorMessage();
    const QVariant shown = reply.arguments().value(0);
    if (shown.metaType() != QMetaType::fromType<bool>())
        return QStringLiteral("unerwartete Antwort");
    return shown.toBool();
}
