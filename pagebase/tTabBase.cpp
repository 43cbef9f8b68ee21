#include "pagebase/tTabBase.h"

#include <QWidget>

tTabBase::tTabBase(Ui::GUIDemo* form, QObject* parent, QWidget* page) : QObject(parent), m_form(form), m_page(page) {}

void tTabBase::SetClient(Vesmar::RadarSDK::tImageClient* client)
{
    m_client = client;
    if (m_page)
        m_page->setEnabled(client != nullptr);
}

void tTabBase::ClearClient()
{
    if (m_page)
        m_page->setEnabled(false);
    m_client = nullptr;
}
