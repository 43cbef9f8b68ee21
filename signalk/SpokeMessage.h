// Spokes as the Signal K Radar API sends them: a protobuf RadarMessage built
// from spokes the web view's feed has queued (its own compact form), on the
// sending viewer's thread, never on the radar's spoke path.
#pragma once

#include <QByteArray>
#include <QVector>

namespace SpokeMessage {

// One RadarMessage holding `spokes` (each in tSpokeFeed::encode's form), with
// 4-bit samples widened to a byte each. `headingKnown` says whether own
// ship's heading in the spokes is real; `timeMs` is the time stamp given.
QByteArray encode(const QVector<QByteArray>& spokes, bool headingKnown, quint64 timeMs);

} // namespace SpokeMessage
