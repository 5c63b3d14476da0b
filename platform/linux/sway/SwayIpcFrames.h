#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// One message of sway's IPC (the i3 framing): "i3-ipc", the payload's length and the message type
// as 32-bit numbers in the machine's byte order (little-endian on every machine we run on), then
// the payload, JSON.
struct SwayIpcMessage {
    std::uint32_t type = 0;
    QByteArray payload;

    bool operator==(const SwayIpcMessage &) const = default;
};

namespace SwayIpc {
inline constexpr std::uint32_t runCommand = 0;
inline constexpr std::uint32_t subscribe = 2;
inline constexpr std::uint32_t getTree = 4;
inline constexpr std::uint32_t getVersion = 7;
// Events carry the high bit.
inline constexpr std::uint32_t workspaceEvent = 0x80000000u;
inline constexpr std::uint32_t windowEvent = 0x80000003u;
inline constexpr std::uint32_t bindingEvent = 0x80000005u;
} // namespace SwayIpc

// Cuts the byte stream of one IPC socket into messages, however the reads split it. A frame that
// is not one (another magic, a length beyond any message sway sends) ends the stream for good.
class SwayIpcFrames {
public:
    static constexpr int headerSize = 14;
    // sway's largest answers (get_tree of a crowded desktop) stay far below this.
    static constexpr std::uint32_t maxPayloadSize = 16u * 1024u * 1024u;

    static QByteArray encode(std::uint32_t type, const QByteArray &payload);

    void append(const QByteArray &bytes);
    // The next whole message; none while more bytes are needed, or after a broken frame.
    std::optional<SwayIpcMessage> next();
    // Why the stream was given up; empty while it is sound.
    const QString &error() const { return m_error; }

private:
    QByteArray m_buffer;
    QString m_error;
};
