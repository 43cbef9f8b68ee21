// A set of bit-flag enumerators stored in a fixed-width integer, so that a
// flag byte keeps its width across the library boundary while callers work
// with named flags.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Vesmar {
namespace RadarSDK {
namespace Utils {

template <typename E, typename Storage = uint8_t> class tEnumFlags
{
    static_assert(std::is_enum<E>::value, "tEnumFlags holds enumerators");
    static_assert(std::is_integral<Storage>::value && std::is_unsigned<Storage>::value,
                  "tEnumFlags stores its bits in an unsigned integer");

public:
    using tEnum = E;
    using tStorage = Storage;

    constexpr tEnumFlags() = default;
    constexpr tEnumFlags(E flag) : m_Bits(static_cast<Storage>(flag)) {}
    // The raw bits as the radar sends them.
    static constexpr tEnumFlags FromBits(Storage bits)
    {
        tEnumFlags f;
        f.m_Bits = bits;
        return f;
    }

    constexpr Storage Bits() const { return m_Bits; }
    constexpr bool Test(E flag) const
    {
        return static_cast<Storage>(flag) != 0 && (m_Bits & static_cast<Storage>(flag)) == static_cast<Storage>(flag);
    }
    constexpr bool Any() const { return m_Bits != 0; }
    constexpr bool None() const { return m_Bits == 0; }

    tEnumFlags& Set(E flag, bool on = true)
    {
        if (on)
            m_Bits = static_cast<Storage>(m_Bits | static_cast<Storage>(flag));
        else
            m_Bits = static_cast<Storage>(m_Bits & static_cast<Storage>(~static_cast<Storage>(flag)));
        return *this;
    }
    tEnumFlags& Clear(E flag) { return Set(flag, false); }
    tEnumFlags& Reset()
    {
        m_Bits = 0;
        return *this;
    }

    constexpr tEnumFlags operator|(tEnumFlags o) const { return FromBits(static_cast<Storage>(m_Bits | o.m_Bits)); }
    constexpr tEnumFlags operator&(tEnumFlags o) const { return FromBits(static_cast<Storage>(m_Bits & o.m_Bits)); }
    tEnumFlags& operator|=(tEnumFlags o)
    {
        m_Bits = static_cast<Storage>(m_Bits | o.m_Bits);
        return *this;
    }
    tEnumFlags& operator&=(tEnumFlags o)
    {
        m_Bits = static_cast<Storage>(m_Bits & o.m_Bits);
        return *this;
    }
    constexpr bool operator==(tEnumFlags o) const { return m_Bits == o.m_Bits; }
    constexpr bool operator!=(tEnumFlags o) const { return m_Bits != o.m_Bits; }

private:
    Storage m_Bits = 0;
};

} // namespace Utils
} // namespace RadarSDK
} // namespace Vesmar
