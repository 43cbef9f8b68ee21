/*
 * Keeps each registration at one index across three parallel lists.
 */
#include "fieldwidgets/tFieldRegister.h"

void tFieldRegister::Register(const QString& name, iFieldWidget* field, int connectType)
{
    names.append(name);
    fields.push_back(field);
    connectTypes.push_back(connectType);
}
