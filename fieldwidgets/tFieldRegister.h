// A record of per-row controls says which of its members bind which control
// by registering them, in member order, under the control's base object name
// ("spinTZRangeStart") with a connect type:
//   0 display only, never connected;
//   1 connected (check boxes and push buttons: their clicked signal);
//   2 check boxes and push buttons: their toggled signal instead.
// Other column kinds connect for any non-zero type.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class iFieldWidget;

class iFieldRegister
{
public:
    virtual ~iFieldRegister() = default;
    virtual void Register(const QString& name, iFieldWidget* field, int connectType) = 0;
};

// The three lists always have the same length.
class tFieldRegister : public iFieldRegister
{
public:
    void Register(const QString& name, iFieldWidget* field, int connectType) override;

    QStringList names;
    std::vector<iFieldWidget*> fields;
    std::vector<int> connectTypes;
};
