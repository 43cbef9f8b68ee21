// One call for both directions, so that a constructor and its destructor can
// share the same list of connections and cannot drift apart.
#pragma once

#include <QObject>

// Works with member-function pointers and with SIGNAL()/SLOT() strings alike.
// Connecting returns whether the connection was made; disconnecting returns
// whether anything was broken.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
bool ConnectOrDisconnect(bool connect, const Sender* sender, Signal signal,
                         const Receiver* receiver, Slot slot)
{
    if (connect)
        return static_cast<bool>(QObject::connect(sender, signal, receiver, slot, Qt::AutoConnection));
    return QObject::disconnect(sender, signal, receiver, slot);
}
