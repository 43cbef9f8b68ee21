// What every control tab has in common: it owns no widgets, reaches them
// through the main window's form, and enables its page exactly while it holds
// a client.
#pragma once

#include <QObject>

class QWidget;
namespace Ui { class GUIDemo; }
namespace Vesmar { namespace RadarSDK { class tImageClient; } }

class tTabBase : public QObject
{
    Q_OBJECT
public:
    tTabBase(Ui::GUIDemo* form, QObject* parent, QWidget* page);

    void SetClient(Vesmar::RadarSDK::tImageClient* client);
    void ClearClient();

    Vesmar::RadarSDK::tImageClient* Client() const { return m_client; }
    QWidget* Page() const { return m_page; }

protected:
    Vesmar::RadarSDK::tImageClient* m_client = nullptr;
    Ui::GUIDemo* m_form;
    QWidget* m_page;
};
