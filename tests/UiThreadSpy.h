// Records a signal the way the user-interface thread receives it. The main
// window emits its report signals on the client library's threads; a
// QSignalSpy on them would append from those threads while the test reads its
// list, and could be destroyed while a library thread is still inside it.
// This one is reached through a queued connection only, so everything it
// holds is touched on the thread that owns it; destroying it removes the
// connection and any call still queued for it.
#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

#include <type_traits>

class UiThreadSpy : public QList<QVariantList>
{
public:
    template <typename Sender, typename... Args>
    UiThreadSpy(const Sender* sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(
            sender, signal, &m_receiver,
            [this](Args... args) { append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...}); },
            Qt::QueuedConnection);
    }
    UiThreadSpy(const UiThreadSpy&) = delete;
    UiThreadSpy& operator=(const UiThreadSpy&) = delete;

private:
    // Declared last and so destroyed first: the connection goes before the list.
    QObject m_receiver;
};
