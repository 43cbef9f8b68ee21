/*
 * Reads the header and packed samples of spokes the web feed has queued and rewrites them as one
 * serialised protobuf message. Header fields are little-endian, and an entry shorter than the
 * header is skipped, so the message can hold fewer spokes than it was given.
 */
#include "signalk/SpokeMessage.h"

#include "signalk/SignalKDocuments.h"
#include "web/tSpokeFeed.h"

#include "RadarMessage.pb.h"

#include <QtEndian>

#include <string>

namespace SpokeMessage {

QByteArray encode(const QVector<QByteArray>& spokes, bool headingKnown, quint64 timeMs)
{
    constexpr int kSpokes = SignalKDocuments::kSpokesPerRevolution;
    signalk::radar::RadarMessage message;
    std::string data;
    for (const QByteArray& encoded : spokes) {
        if (encoded.size() < tSpokeFeed::kSpokeHeaderBytes)
            continue;
        const auto* p = reinterpret_cast<const uchar*>(encoded.constData());
        // The feed's azimuth counts 4096 to the turn, the API's spokes 2048.
        const int angle = (qFromLittleEndian<quint16>(p + 4) / 2) % kSpokes;
        // Limits the stated count to the bytes present, two samples each, so the loop below cannot
        // read past the spoke.
        const int samples = qMin<int>(qFromLittleEndian<quint16>(p + 6),
                                      (encoded.size() - tSpokeFeed::kSpokeHeaderBytes) * 2);
        const quint32 range_mm = qFromLittleEndian<quint32>(p + 8);
        const int heading = qFromLittleEndian<quint16>(p + 12); // 1/4096 turn
        signalk::radar::RadarMessage::Spoke* spoke = message.add_spokes();
        spoke->set_angle(quint32(angle));
        // With angle 2000 and heading 200, the bearing is 2100 wrapped to 52.
        if (headingKnown)
            spoke->set_bearing(quint32((angle + heading / 2) % kSpokes));
        // Millimetres to the nearest metre: 1499 gives 1, 1500 gives 2.
        spoke->set_range((range_mm + 500) / 1000);
        spoke->set_time(timeMs);
        data.resize(size_t(samples));
        const uchar* packed = p + tSpokeFeed::kSpokeHeaderBytes;
        // The low half comes first: 0xA3 yields 3, then 10.
        for (int i = 0; i < samples; ++i)
            data[size_t(i)] = char((i & 1) ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F);
        spoke->set_data(data);
    }
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), int(bytes.size()));
}

} // namespace SpokeMessage
