#include "platform/linux/x11/SystemTrayX11.h"

#include "platform/linux/x11/X11Display.h"

#include <QByteArray>

#include <X11/Xlib.h>

SystemTrayX11::SystemTrayX11() = default;

SystemTrayX11::~SystemTrayX11() = default;

bool SystemTrayX11::hasManager() const
{
    if (!m_display) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return false;
        m_display = std::make_unique<X11Display>();
        if (*m_display) {
            const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display->get()));
            m_selection = XInternAtom(m_display->get(), name.constData(), False);
        }
    }
    if (!*m_display || m_selection == None)
        return false;
    return XGetSelectionOwner(m_display->get(), Atom(m_selection)) != None;
}
