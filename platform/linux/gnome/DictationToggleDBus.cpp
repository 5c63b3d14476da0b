#include "platform/linux/gnome/DictationToggleDBus.h"

#include "platform/core/MainThread.h"

#include <QDBusMessage>

namespace {

constexpr int kCallTimeoutMs = 2000;

const QString kIntrospection = QStringLiteral(R"(<interface name="com.marrowgate.quillmar.Dictation">
  <method name="Toggle"/>
</interface>
)");

} // namespace

DictationToggleDBus::DictationToggleDBus(QDBusConnection bus, QObject *parent)
    : QObject(parent),
      m_method(std::move(bus), {serviceName, objectPath, interfaceName, methodName}, kIntrospection, [this] {
          // After the answer: the shortcut's command ends while the dictation starts.
          MainThread::post(this, [this] { emit toggleRequested(); });
          return QVariantList{};
      })
{
}

DictationToggleDBus::~DictationToggleDBus() = default;

Problem DictationToggleDBus::serve()
{
    return m_method.serve(QStringLiteral("Der Sitzungsbus nahm das Umschalten nicht an"));
}

void DictationToggleDBus::unserve()
{
    m_method.unserve();
}

Problem DictationToggleDBus::requestToggle(QDBusConnection bus)
{
    if (!bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, methodName), QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Problem::because(QStringLiteral("Quillmar läuft nicht oder antwortet nicht: ") + reply.errorMessage());
    return Problem::none();
}
