#include "platform/linux/sway/SwayIpcFrames.h"

#include <QtEndian>

namespace {

const QByteArray kMagic = QByteArrayLiteral("i3-ipc");

} // namespace

QByteArray SwayIpcFrames::encode(std::uint32_t type, const QByteArray &payload)
{
    QByteArray frame = kMagic;
    frame.resize(headerSize);
    qToLittleEndian<std::uint32_t>(std::uint32_t(payload.size()), frame.data() + kMagic.size());
    qToLittleEndian<std::uint32_t>(type, frame.data() + kMagic.size() + 4);
    return frame + payload;
}

void SwayIpcFrames::append(const QByteArray &bytes)
{
    if (m_error.isEmpty())
        m_buffer += bytes;
}

std::optional<SwayIpcMessage> SwayIpcFrames::next()
{
    if (!m_error.isEmpty() || m_buffer.size() < headerSize)
        return std::nullopt;
    if (!m_buffer.startsWith(kMagic)) {
        m_error = QStringLiteral("sway-IPC: unbekannter Nachrichtenkopf");
        m_buffer.clear();
        return std::nullopt;
    }
    const auto length = qFromLittleEndian<std::uint32_t>(m_buffer.constData() + kMagic.size());
    const auto type = qFromLittleEndian<std::uint32_t>(m_buffer.constData() + kMagic.size() + 4);
    if (length > maxPayloadSize) {
        m_error = QStringLiteral("sway-IPC: Nachricht von ") + QString::number(length) + QStringLiteral(" Bytes abgelehnt");
        m_buffer.clear();
        return std::nullopt;
    }
    if (qsizetype(m_buffer.size()) < headerSize + qsizetype(length))
        return std::nullopt;
    SwayIpcMessage message{type, m_buffer.mid(headerSize, qsizetype(length))};
    m_buffer.remove(0, headerSize + qsizetype(length));
    return message;
}
