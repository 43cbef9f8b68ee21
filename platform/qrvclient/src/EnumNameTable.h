// Internal: the table machinery behind EnumCName, EnumCount, EnumCNameAtIndex,
// EnumToIndex and EnumAtIndex, shared by the image and tracking name tables.
#pragma once

#include <cstddef>

namespace Vesmar {
namespace RadarSDK {
namespace EnumNameTable {

struct tEntry
{
    long long value;
    const char* name;
};

template <std::size_t N> const char* NameOf(const tEntry (&table)[N], long long value)
{
    for (const tEntry& e : table)
        if (e.value == value)
            return e.name;
    return nullptr;
}
template <std::size_t N> int IndexOf(const tEntry (&table)[N], long long value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].value == value)
            return static_cast<int>(i);
    return -1;
}
template <std::size_t N> const char* NameAt(const tEntry (&table)[N], int index)
{
    return (index >= 0 && static_cast<std::size_t>(index) < N) ? table[index].name : nullptr;
}
template <std::size_t N> long long ValueAt(const tEntry (&table)[N], int index)
{
    return (index >= 0 && static_cast<std::size_t>(index) < N) ? table[index].value : 0;
}

} // namespace EnumNameTable
} // namespace RadarSDK
} // namespace Vesmar

// Defines the five name functions of enumeration T from its name table; use
// inside namespace Vesmar::RadarSDK.
#define QRVCLIENT_ENUM_NAMES_IMPL(T, table)                                                           \
    const char* EnumCName(T value) { return EnumNameTable::NameOf(table, static_cast<long long>(value)); } \
    int EnumCount(T) { return static_cast<int>(sizeof(table) / sizeof(table[0])); }                 \
    const char* EnumCNameAtIndex(T, int index) { return EnumNameTable::NameAt(table, index); }      \
    int EnumToIndex(T value) { return EnumNameTable::IndexOf(table, static_cast<long long>(value)); } \
    T EnumAtIndex(T, int index) { return static_cast<T>(EnumNameTable::ValueAt(table, index)); }
