// What a read-only field shows for a value the radar reports as an index into
// one of the page's combo boxes.
#pragma once

#include <QString>

class QComboBox;

// The combo box's item text at index, or otherwise when the box has no such
// item (a radar newer than the page may report more choices).
QString ComboItemText(const QComboBox* combo, unsigned index, const QString& otherwise);

// The item text, or the index as a number.
QString ComboItemTextOrNumber(const QComboBox* combo, unsigned index);
