#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// An HTTP date (RFC 7231, 7.1.1.1): the IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT" and the two
// obsolete forms a recipient must still read, RFC 850's "Sunday, 06-Nov-94 08:49:37 GMT" and
// asctime's "Sun Nov  6 08:49:37 1994". Read here rather than by Qt: Qt 6.4.2 reads past the end
// of the value on "," (QNetworkHeadersPrivate::fromHttpDate).
namespace HttpDate {

// UTC; none for anything that is not one of the three forms or names no real date and time.
std::optional<QDateTime> parse(const QByteArray &value);

} // namespace HttpDate
