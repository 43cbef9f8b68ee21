/*
 * Turns a reported index into combo box text, falling back to the caller's text or the plain
 * number past the last item.
 */
#include "tabs/ComboItemText.h"

#include <QComboBox>

QString ComboItemText(const QComboBox* combo, unsigned index, const QString& otherwise)
{
    return index < unsigned(combo->count()) ? combo->itemText(int(index)) : otherwise;
}

QString ComboItemTextOrNumber(const QComboBox* combo, unsigned index)
{
    return ComboItemText(combo, index, QString::number(index));
}
